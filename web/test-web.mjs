// The browser build in headless Chromium, served on 127.0.0.1:
//   - ?bench prints the same frame hash as the native `kablotz --bench`, bit for bit (per-part
//     frames/s of both are printed side by side; a part that differs is named);
//   - Play starts the show: the canvas shows changing pictures, the heard order/row advances
//     with the audio clock, Escape ends the show on the end screen;
//   - a missing or damaged data file is reported on the page.
// Usage: node web/test-web.mjs BUILD_WEB NATIVE_BUILD [--shots DIR]
import { execFileSync } from 'node:child_process'
import fs from 'node:fs'
import os from 'node:os'
import path from 'node:path'
import { chromium } from 'playwright-core'
import { serve } from './serve.mjs'

const [webDir = 'build-web', nativeDir = 'build'] = process.argv.slice(2)
const shotsAt = process.argv.indexOf('--shots')
const shotsDir = shotsAt > 0 ? process.argv[shotsAt + 1] : ''
const browserPath = process.env.CHROMIUM || '/usr/lib/chromium/chromium'
// Extra browser switches, e.g. KABLOTZ_BROWSER_FLAGS=--js-flags=--no-liftoff for the optimizing
// WebAssembly compiler from the first frame.
const extraFlags = (process.env.KABLOTZ_BROWSER_FLAGS || '').split(' ').filter(Boolean)

let failures = 0
function check(ok, what) {
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}`)
  if (!ok) ++failures
}

function parseBench(text) {
  const parts = []
  for (const line of text.split('\n')) {
    const m = /^(.*\S)\s+(\d+)\s+([\d.]+)$/.exec(line)
    if (m && m[1] !== 'part') parts.push({ name: m[1], frames: Number(m[2]), fps: Number(m[3]) })
  }
  const hash = /hash: ([0-9a-f]{16})/.exec(text)
  const total = /total: .* ([\d.]+) frames\/s$/m.exec(text)
  return { parts, hash: hash ? hash[1] : null, fps: total ? Number(total[1]) : 0 }
}

// Samples the canvas: whether any pixel is lit, and a digest to tell pictures apart.
const sampleCanvas = () => {
  const c = document.getElementById('screen')
  const probe = document.createElement('canvas')
  probe.width = c.width; probe.height = c.height
  const g = probe.getContext('2d')
  g.drawImage(c, 0, 0)
  const d = g.getImageData(0, 0, c.width, c.height).data
  let lit = 0, digest = 0
  for (let i = 0; i < d.length; i += 4) {
    if (d[i] | d[i + 1] | d[i + 2]) ++lit
    digest = (digest * 31 + d[i] + d[i + 1] * 7 + d[i + 2] * 13) >>> 0
  }
  return { lit, digest }
}

// The number of differing pixels of two PNG data URLs and the largest channel difference.
const comparePictures = async ([a, b]) => {
  const load = async (url) => {
    const im = new Image()
    im.src = url
    await im.decode()
    const c = document.createElement('canvas')
    c.width = im.width; c.height = im.height
    const g = c.getContext('2d')
    g.drawImage(im, 0, 0)
    return g.getImageData(0, 0, im.width, im.height).data
  }
  const [x, y] = [await load(a), await load(b)]
  let pixels = 0, largest = 0
  for (let i = 0; i < x.length; i += 4) {
    const d = Math.max(Math.abs(x[i] - y[i]), Math.abs(x[i + 1] - y[i + 1]), Math.abs(x[i + 2] - y[i + 2]))
    if (d) ++pixels
    largest = Math.max(largest, d)
  }
  return { pixels, largest, total: x.length / 4 }
}

const snapDir = fs.mkdtempSync(path.join(os.tmpdir(), 'kablotz-web-'))
const server = await serve(webDir, 0)
const base = `http://127.0.0.1:${server.address().port}/`
const browser = await chromium.launch({
  executablePath: browserPath,
  args: ['--autoplay-policy=no-user-gesture-required', '--no-sandbox', ...extraFlags],
})
const started = Date.now()
try {
  // --- bench: identical frames -------------------------------------------------------------
  {
    const page = await browser.newPage()
    await page.goto(base + '?bench')
    await page.waitForFunction(() => window.kablotz && ['ended', 'error'].includes(window.kablotz.phase),
      null, { timeout: 180000, polling: 500 })
    const web = parseBench(await page.evaluate(() => window.kablotz.output))
    const native = parseBench(execFileSync(path.join(nativeDir, 'kablotz'), ['--bench'], { encoding: 'utf8' }))
    console.log(`${'part'.padEnd(28)} ${'frames'.padStart(7)} ${'native f/s'.padStart(11)} ${'browser f/s'.padStart(12)} ratio`)
    for (const n of native.parts) {
      const w = web.parts.find((p) => p.name === n.name) || { frames: 0, fps: 0 }
      console.log(`${n.name.padEnd(28)} ${String(w.frames).padStart(7)} ${n.fps.toFixed(1).padStart(11)} ` +
        `${w.fps.toFixed(1).padStart(12)} ${(n.fps / (w.fps || 1)).toFixed(2)}`)
    }
    console.log(`${'whole show'.padEnd(28)} ${String(web.parts.reduce((n, p) => n + p.frames, 0)).padStart(7)} ` +
      `${native.fps.toFixed(1).padStart(11)} ${web.fps.toFixed(1).padStart(12)} ${(native.fps / (web.fps || 1)).toFixed(2)}`)
    console.log(`hash: native ${native.hash}, browser ${web.hash}`)
    check(web.parts.length === native.parts.length &&
      web.parts.every((p, i) => p.name === native.parts[i].name && p.frames === native.parts[i].frames),
      'bench: the browser runs the same parts with the same frame counts')
    check(web.hash === native.hash, 'bench: the browser frame hash equals native --bench')
    if (web.hash !== native.hash) {
      // Which parts differ, and by how much: each part alone (--part N --frames its frames),
      // then its snapshot half an order in, pixel by pixel.
      for (let i = 1; i < native.parts.length; ++i) {
        const frames = native.parts[i].frames
        const nativeRun = execFileSync(path.join(nativeDir, 'kablotz'),
          ['--bench', '--part', String(i), '--frames', String(frames), '--snapshot', snapDir], { encoding: 'utf8' })
        await page.goto(base + `?bench&part=${i}&frames=${frames}&snapshots`)
        await page.waitForFunction(() => ['ended', 'error'].includes(window.kablotz.phase), null, { timeout: 60000 })
        const webRun = await page.evaluate(() => ({ output: window.kablotz.output, pictures: window.kablotz.pictures }))
        if (parseBench(nativeRun).hash === parseBench(webRun.output).hash) continue
        const name = Object.keys(webRun.pictures)[0]
        const nativePng = 'data:image/png;base64,' + fs.readFileSync(path.join(snapDir, name)).toString('base64')
        const diff = await page.evaluate(comparePictures, [nativePng, webRun.pictures[name]])
        console.log(`differs: ${native.parts[i].name}: ${diff.pixels} of ${diff.total} pixels in ${name}, ` +
          `largest channel difference ${diff.largest}`)
      }
    }
    await page.close()
  }

  // --- play: pictures, heard position, Escape --------------------------------------------------
  {
    const page = await browser.newPage({ viewport: { width: 960, height: 600 } })
    const errors = []
    page.on('pageerror', (e) => errors.push(String(e)))
    await page.goto(base + (shotsDir ? '?debug' : ''))
    await page.waitForFunction(() => window.kablotz.phase === 'ready', null, { timeout: 30000 })
    await page.click('#play')
    await page.waitForFunction(() => window.kablotz.heard !== null, null, { timeout: 30000 })
    await page.waitForTimeout(1500)
    const a = await page.evaluate(() => ({ heard: window.kablotz.heard, frames: window.kablotz.frames, latency: window.kablotz.latency }))
    const pictureA = await page.evaluate(sampleCanvas)
    await page.waitForTimeout(2500)
    const b = await page.evaluate(() => ({ heard: window.kablotz.heard, frames: window.kablotz.frames }))
    const pictureB = await page.evaluate(sampleCanvas)
    const rows = (p) => p.order * 64 + p.row
    console.log(`heard ${a.heard.order}/${a.heard.row} then ${b.heard.order}/${b.heard.row} 2.5 s later; ` +
      `${b.frames - a.frames} frames presented; output latency subtracted ${(a.latency * 1000).toFixed(1)} ms`)
    check(pictureA.lit > 1000 && pictureB.lit > 1000, 'play: the canvas shows the show, not black')
    check(pictureA.digest !== pictureB.digest, 'play: the picture changes')
    // 2.5 s of a song at 3.84 s per 64-row order is about 42 rows.
    const advanced = rows(b.heard) - rows(a.heard)
    check(advanced >= 30 && advanced <= 55, `play: the heard position advances with the audio clock (${advanced} rows)`)
    check(b.frames - a.frames > 60, 'play: frames keep coming')
    if (shotsDir) {
      fs.mkdirSync(shotsDir, { recursive: true })
      // Debug: any key skips to the next part.
      for (const [skips, name] of [[0, 'quorvex'], [7, 'tunnel-blobs'], [4, 'greetings']]) {
        for (let i = 0; i < skips; ++i) { await page.keyboard.press('x'); await page.waitForTimeout(300) }
        await page.waitForTimeout(2000)
        await page.screenshot({ path: path.join(shotsDir, `${name}.png`) })
      }
    }
    await page.keyboard.press('Escape')
    await page.waitForFunction(() => window.kablotz.phase !== 'running', null, { timeout: 10000 })
    const end = await page.evaluate(() => ({ phase: window.kablotz.phase, code: window.kablotz.exitCode }))
    check(end.phase === 'ended' && end.code === 0 && await page.isVisible('#again'),
      'play: Escape ends the show on the end screen')
    check(errors.length === 0, `play: no page errors ${errors.join('; ')}`)
    await page.close()
  }

  // --- what the page says when the data is missing or damaged ---------------------------------
  const damaged = new Uint8Array(4096).fill(0x5a)
  for (const [what, query, reply, expected] of [
    ['missing data file', '', { status: 404, body: 'not found' }, /could not be loaded.*404/],
    ['damaged archive', '', { status: 200, body: Buffer.from(damaged) }, /Kistel file system/],
    ['damaged archive in the bench', '?bench', { status: 200, body: Buffer.from(damaged) }, /cannot open the archive/],
  ]) {
    const page = await browser.newPage()
    await page.route('**/Kablotz.ks', (route) => route.fulfill(reply))
    await page.goto(base + query)
    await page.waitForFunction(() => ['ready', 'ended', 'error'].includes(window.kablotz.phase), null, { timeout: 30000 })
    if (!query && await page.evaluate(() => window.kablotz.phase === 'ready')) await page.click('#play-silent')
    await page.waitForFunction(() => ['ended', 'error'].includes(window.kablotz.phase), null, { timeout: 30000 })
    const shown = await page.isVisible('#error') ? await page.textContent('#error-text') : ''
    check(expected.test(shown), `errors: a ${what} is reported on the page ("${shown}")`)
    await page.close()
  }
} finally {
  await browser.close()
  server.close()
  fs.rmSync(snapDir, { recursive: true, force: true })
}
console.log(`browser test: ${failures ? `${failures} failed` : 'all passed'} in ${((Date.now() - started) / 1000).toFixed(1)} s`)
process.exit(failures ? 1 : 0)
