// The browser build in headless Chromium, served on 127.0.0.1:
//   - ?bench prints the same frame hash as the native `kablotz --bench`, bit for bit (per-part
//     frames/s of both are printed side by side; a part that differs is named);
//   - Play starts the show: the first frame with music soon after the click (also at 4x CPU
//     throttling), no picture before the music is heard, each new row on screen when it is
//     heard (by the output's timestamps), changing pictures, Escape ends the show on the end
//     screen;
//   - the picture is enlarged sharply (whole pixels, then a linear step) with even rows;
//   - a missing or damaged data file or program, or a missing music player, is reported on the
//     page readably (without the player, at once with an offer to play without sound);
//   - buttons and links are at least 44 px in both directions;
//   - the viewer's controls: Space pauses (picture, time and song stand still, the address names
//     the moment), Right moves 5 s, the bar's play button plays on, Page Down goes to the next
//     part, the browser's own keys are never taken, S and the bar's button download the picture;
//   - links to a moment (#t=83.5, #part=greetings) start the show and its song there, also when
//     Play comes after the show behind the start panel holds its song;
//   - on a phone (touch) a tap shows the bar and its pause stops the show; without full screen
//     for elements the picture fills the viewport;
//   - with reduced motion asked for, the flashes are softened.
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

const quantile = (values, q) => {
  const sorted = [...values].sort((a, b) => a - b)
  return sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))]
}

// How far each new row on screen is from the moment it is heard (milliseconds, positive = the
// picture is late), from the page's log: per frame shown, when it appears, the row it shows and
// the output timestamp of that moment; per row of the song, the context time it starts at.
// Frames before `from` (performance time) are left out. `onTime` holds the rows whose frame
// came one frame interval after the one before: a frame the browser had no time to make shows
// a row late whatever the clock (that is speed, not sync).
function syncOffsets(sync, from) {
  const offsets = []
  offsets.onTime = []
  const { frames, rows } = sync
  for (let i = 1; i < frames.length; ++i) {
    const [shown, position, contextTime, performanceTime] = frames[i]
    if (shown < from || position < 0 || position === frames[i - 1][1] || performanceTime <= 0) continue
    // The row's latest start before the moment it is shown (a row repeats when the song loops).
    const heardContext = contextTime + (shown - performanceTime) / 1000
    let start = null
    for (const [t, p] of rows) if (p === position && t <= heardContext + 0.5) start = t
    if (start === null) continue
    const offset = shown - (performanceTime + (start - contextTime) * 1000)
    offsets.push(offset)
    if (shown - frames[i - 1][0] < 1.5 * sync.interval) offsets.onTime.push(offset)
  }
  return offsets
}

// Clicks Play once the page offers it; returns the milliseconds from the click to the first
// frame with music.
async function startShow(page) {
  await page.waitForSelector('#play:not([disabled])', { timeout: 30000 })
  await page.click('#play')
  await page.waitForFunction(() => window.kablotz.firstMusicFrame, null, { timeout: 30000 })
  return page.evaluate(() => window.kablotz.firstMusicFrame.at - window.kablotz.clickedAt)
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

  // --- play: start, sync, pictures, heard position, Escape -------------------------------------
  {
    const page = await browser.newPage({ viewport: { width: 960, height: 600 } })
    const errors = []
    page.on('pageerror', (e) => errors.push(String(e)))
    await page.goto(base + (shotsDir ? '?debug' : ''))
    const startMs = await startShow(page)
    check(startMs <= 1000, `start: the first frame with music ${startMs.toFixed(0)} ms after the click (at most 1000)`)
    await page.waitForTimeout(1500)
    const a = await page.evaluate(() => ({ heard: window.kablotz.heard, frames: window.kablotz.frames }))
    const pictureA = await page.evaluate(sampleCanvas)
    await page.waitForTimeout(5000)
    const b = await page.evaluate(() => ({ heard: window.kablotz.heard, frames: window.kablotz.frames }))
    const pictureB = await page.evaluate(sampleCanvas)
    const sync = await page.evaluate(() => {
      const k = window.kablotz
      const c = k.audio.context
      const stamp = c.getOutputTimestamp()
      return { ...k.sync, first: k.firstMusicFrame.at, baseLatency: c.baseLatency, outputLatency: c.outputLatency,
        stampAge: performance.now() - stamp.performanceTime, contextAhead: c.currentTime - stamp.contextTime }
    })
    const rows = (p) => p.order * 64 + p.row
    console.log(`heard ${a.heard.order}/${a.heard.row} then ${b.heard.order}/${b.heard.row} 5 s later; ` +
      `${b.frames - a.frames} frames presented`)
    console.log(`audio output: base latency ${(sync.baseLatency * 1000).toFixed(1)} ms, output latency ` +
      `${(sync.outputLatency * 1000).toFixed(1)} ms; the output timestamp trails the context by ` +
      `${(sync.contextAhead * 1000).toFixed(1)} ms and is ${sync.stampAge.toFixed(1)} ms old`)
    check(pictureA.lit > 1000 && pictureB.lit > 1000, 'play: the canvas shows the show, not black')
    check(pictureA.digest !== pictureB.digest, 'play: the picture changes')
    // 5 s of a song at 3.84 s per 64-row order is about 83 rows.
    const advanced = rows(b.heard) - rows(a.heard)
    check(advanced >= 70 && advanced <= 96, `play: the heard position advances with the audio clock (${advanced} rows)`)
    check(b.frames - a.frames > 120, 'play: frames keep coming')
    // Sync, once the show runs (from 1 s after the first frame with music on).
    const offsets = syncOffsets(sync, sync.first + 1000)
    const onTime = offsets.onTime
    const median = quantile(onTime, 0.5)
    const p95 = quantile(onTime.map(Math.abs), 0.95)
    if (process.env.KABLOTZ_SYNC_LOG) console.log(JSON.stringify({ offsets: offsets.map((x) => Math.round(x)), frames: sync.frames.map((f) => Math.round(f[0])) }))
    for (const [what, values] of [['all', offsets], ['on time', onTime]]) {
      console.log(`sync: ${what}: ${values.length} rows, picture minus sound median ${quantile(values, 0.5).toFixed(1)} ms, ` +
        `p5 ${quantile(values, 0.05).toFixed(1)}, p95 ${quantile(values, 0.95).toFixed(1)}, ` +
        `p95 of |offset| ${quantile(values.map(Math.abs), 0.95).toFixed(1)} ms (frames ${sync.interval.toFixed(1)} ms apart)`)
    }
    check(onTime.length >= 40 && Math.abs(median) <= 10 && p95 <= 25,
      'sync: each new row is on screen when it is heard (|median| <= 10 ms, p95 of |offset| <= 25 ms)')
    check(sync.frames.every(([, position]) => position >= 0), 'sync: no picture of the show before its music is heard')
    if (shotsDir) {
      fs.mkdirSync(shotsDir, { recursive: true })
      // Debug: any key skips to the next part.
      for (const [skips, name] of [[0, 'quorvex'], [7, 'tunnel-blobs'], [4, 'greetings']]) {
        for (let i = 0; i < skips; ++i) { await page.keyboard.press('x'); await page.waitForTimeout(300) }
        await page.waitForTimeout(2000)
        await page.screenshot({ path: path.join(shotsDir, `${name}.png`) })
      }
    }
    const full = await page.locator('#fullscreen').boundingBox()
    check(full.width >= 44 && full.height >= 44, `touch: Full screen is ${full.width.toFixed(0)}x${full.height.toFixed(0)} px`)
    await page.keyboard.press('Escape')
    await page.waitForFunction(() => window.kablotz.phase !== 'running', null, { timeout: 10000 })
    const end = await page.evaluate(() => ({ phase: window.kablotz.phase, code: window.kablotz.exitCode }))
    check(end.phase === 'ended' && end.code === 0 && await page.isVisible('#again'),
      'play: Escape ends the show on the end screen')
    const again = await page.locator('#again').boundingBox()
    check(again.width >= 44 && again.height >= 44, `touch: Play again is ${again.width.toFixed(0)}x${again.height.toFixed(0)} px`)
    // Play again: a new run of the program, with its music from the start.
    await page.click('#again')
    await page.waitForFunction(() => window.kablotz.firstMusicFrame && window.kablotz.frames > 60, null, { timeout: 30000 })
    const replay = await page.evaluate(() => window.kablotz.heard)
    await page.keyboard.press('Escape')
    await page.waitForFunction(() => window.kablotz.phase !== 'running', null, { timeout: 10000 })
    check(replay.order === 0 && await page.evaluate(() => window.kablotz.phase) === 'ended',
      `play: Play again plays the show from its start with music (heard ${replay.order}/${replay.row})`)
    check(errors.length === 0, `play: no page errors ${errors.join('; ')}`)
    await page.close()
  }

  // --- the viewer's controls: keys and the control bar ------------------------------------------
  {
    const page = await browser.newPage({ viewport: { width: 960, height: 600 } })
    const errors = []
    page.on('pageerror', (e) => errors.push(String(e)))
    await page.goto(base)
    await startShow(page)
    await page.waitForTimeout(1500)
    const status = () => page.evaluate(() => window.kablotz.status())
    const held = () => page.evaluate(() => {
      const rows = window.kablotz.audio.rows
      return { status: window.kablotz.status(), rows: rows.length, last: rows[rows.length - 1], hash: location.hash }
    })
    check(!await page.evaluate(() => document.getElementById('controls').classList.contains('shown')),
      'controls: the bar is hidden while the show plays')
    // Space: pictures, show time and song all stand still, and the address names the moment.
    await page.keyboard.press(' ')
    await page.waitForTimeout(300)
    const a = await held()
    const pictureA = await page.evaluate(sampleCanvas)
    await page.waitForTimeout(1000)
    const b = await held()
    const pictureB = await page.evaluate(sampleCanvas)
    check(a.status.paused && b.status.seconds === a.status.seconds && pictureA.digest === pictureB.digest &&
      b.rows === a.rows && b.last[0] === a.last[0],
      `controls: Space pauses: picture, time (${b.status.seconds.toFixed(3)} s) and song stand still for 1 s`)
    check(b.hash === `#t=${Number(b.status.seconds.toFixed(2))}`, `controls: while paused the address names the moment (${b.hash})`)
    check(await page.evaluate(() => document.getElementById('controls').classList.contains('shown')),
      'controls: the bar shows while paused')
    // Right: 5 s on, still paused; the picture is the new moment's.
    await page.keyboard.press('ArrowRight')
    await page.waitForFunction((t) => window.kablotz.status().seconds > t + 4, b.status.seconds, { timeout: 5000 }).catch(() => {})
    await page.waitForTimeout(200)
    const c = await held()
    const pictureC = await page.evaluate(sampleCanvas)
    check(c.status.paused && Math.abs(c.status.seconds - (b.status.seconds + 5)) < 0.05 && pictureC.digest !== pictureB.digest,
      `controls: Right moves 5 s (${b.status.seconds.toFixed(3)} s to ${c.status.seconds.toFixed(3)} s), still paused, a new picture`)
    // The bar's play button plays on from there, with the song.
    await page.click('#pause')
    await page.waitForTimeout(1000)
    const d = await held()
    check(!d.status.paused && d.status.seconds > c.status.seconds + 0.5 && d.rows > c.rows && d.hash === '',
      `controls: the bar's play button plays on (${d.status.seconds.toFixed(3)} s after 1 s; the address names no moment)`)
    // Page Down: the next part's start.
    const chapters = await page.evaluate(() => window.kablotz.controls.chapters.parts.map((p) => p.start))
    await page.keyboard.press('PageDown')
    await page.waitForFunction((p) => window.kablotz.status().part === p + 1, d.status.part, { timeout: 5000 }).catch(() => {})
    const e = await status()
    check(e.part === d.status.part + 1 && e.seconds >= chapters[e.part] && e.seconds < chapters[e.part] + 0.3,
      `controls: Page Down goes to the next part's start (part ${e.part + 1} at ${e.seconds.toFixed(3)} s, it starts at ${chapters[e.part].toFixed(3)} s)`)
    // The seek bar: the parts as chapter marks; a click goes to its time.
    await page.mouse.move(480, 300)
    const marks = await page.$$eval('#seek .mark', (els) => els.length)
    const bar = await page.locator('#seek').boundingBox()
    const duration = await page.evaluate(() => window.kablotz.status().duration)
    await page.mouse.click(bar.x + bar.width * 0.6, bar.y + bar.height / 2)
    await page.waitForFunction((t) => Math.abs(window.kablotz.status().seconds - t) < 1, duration * 0.6, { timeout: 5000 }).catch(() => {})
    const g = await status()
    check(marks === chapters.length - 1 && Math.abs(g.seconds - duration * 0.6) < 0.4,
      `controls: the seek bar has ${marks} chapter marks and a click at 60% goes to ${g.seconds.toFixed(2)} s of ${duration.toFixed(2)}`)
    // An address changed by hand goes to its moment; H lists the keys.
    await page.evaluate(() => { location.hash = '#t=100' })
    await page.waitForFunction(() => window.kablotz.status().seconds >= 100, null, { timeout: 5000 }).catch(() => {})
    const f = await status()
    check(f.seconds >= 100 && f.seconds < 100.4, `controls: #t=100 typed into the address goes there (${f.seconds.toFixed(3)} s)`)
    await page.keyboard.press('h')
    const keyList = await page.isVisible('#keys')
    await page.keyboard.press('h')
    check(keyList && !await page.isVisible('#keys'), 'controls: H shows and hides the list of keys')
    // The browser's own keys are never taken; S is the screenshot key.
    const taken = await page.evaluate(() => {
      const keys = [['F5', {}], ['F11', {}], ['F12', {}], ['+', { ctrlKey: true }], ['0', { ctrlKey: true }],
        ['r', { ctrlKey: true }], ['r', { metaKey: true }], ['ArrowLeft', { altKey: true }], ['F3', {}]]
      return keys.filter(([key, mods]) => {
        const e = new KeyboardEvent('keydown', { key, cancelable: true, bubbles: true, ...mods })
        window.dispatchEvent(e)
        return e.defaultPrevented
      }).map(([key, mods]) => `${Object.keys(mods).join('+')} ${key}`)
    })
    check(taken.length === 0, `controls: F5, F11, F12 and Ctrl, Cmd, Alt combinations stay the browser's${taken.map((k) => ` ${k}`).join(',')}`)
    const download = page.waitForEvent('download', { timeout: 5000 }).catch(() => null)
    await page.keyboard.press('s')
    const saved = await download
    const png = saved ? fs.readFileSync(await saved.path()) : Buffer.alloc(0)
    const [width, height] = png.length > 24 ? [png.readUInt32BE(16), png.readUInt32BE(20)] : [0, 0]
    check(saved && /^kablotz-\d{8}-\d{6}-\d{3}\.png$/.test(saved.suggestedFilename()) && png.subarray(1, 4).toString() === 'PNG' &&
      width % 320 === 0 && width > 0 && width * 200 === height * 320,
      `controls: S downloads the picture as a PNG (${saved ? saved.suggestedFilename() : 'none'}, ${width}x${height})`)
    await page.keyboard.press('Escape')
    await page.waitForFunction(() => window.kablotz.phase !== 'running', null, { timeout: 10000 })
    check(errors.length === 0, `controls: no page errors ${errors.join('; ')}`)
    await page.close()
  }

  // --- links to a moment ---------------------------------------------------------------------------
  // Play is clicked once the show behind the start panel holds its song: the song's jump to
  // the start must wait for the song and come after it, not be undone by it.
  for (const [link, part, seconds] of [['#t=83.5', null, 83.5], ['#part=greetings', 11, null]]) {
    const page = await browser.newPage({ viewport: { width: 640, height: 400 } })
    await page.goto(base + link)
    await page.waitForFunction(() => window.kablotz.audio && window.kablotz.audio.pending, null, { timeout: 30000 })
    await startShow(page)
    await page.waitForFunction(() => window.kablotz.firstStatus, null, { timeout: 5000 }).catch(() => {})
    const first = await page.evaluate(() => window.kablotz.firstStatus)
    const chapters = await page.evaluate(() => window.kablotz.controls.chapters.parts.map((p) => p.start))
    const expected = seconds ?? chapters[part]
    check(first && Math.abs(first.seconds - expected) < 0.05 && (part === null || first.part === part),
      `links: ${link} starts there (first frame: part ${first && first.part + 1} at ${first && first.seconds.toFixed(3)} s)`)
    // A second in, the song heard is at the show's time (a row lasts 0.06 s).
    await page.waitForTimeout(1000)
    const now = await page.evaluate(() => ({ status: window.kablotz.status(), heard: window.kablotz.heard }))
    const rowsApart = now.heard ? now.heard.order * 64 + now.heard.row - now.status.seconds / 0.06 : NaN
    check(Math.abs(rowsApart) <= 2, `links: ${link}: the song plays from there too (heard ${now.heard && `${now.heard.order}/${now.heard.row}`} ` +
      `at ${now.status.seconds.toFixed(2)} s, ${rowsApart.toFixed(1)} rows apart)`)
    await page.close()
  }

  // --- a phone: touch, the bar, full screen where the page has none ------------------------------------
  {
    const context = await browser.newContext({ viewport: { width: 390, height: 844 }, hasTouch: true, isMobile: true })
    // As on iPhone Safari: no full screen for elements.
    await context.addInitScript(() => {
      delete Element.prototype.requestFullscreen
      delete Element.prototype.webkitRequestFullscreen
    })
    const page = await context.newPage()
    const errors = []
    page.on('pageerror', (e) => errors.push(String(e)))
    await page.goto(base)
    await page.waitForSelector('#play:not([disabled])', { timeout: 30000 })
    await page.tap('#play')
    await page.waitForFunction(() => window.kablotz.firstMusicFrame, null, { timeout: 30000 })
    await page.waitForTimeout(1000)
    const shown = () => page.evaluate(() => document.getElementById('controls').classList.contains('shown'))
    const hidden = !await shown()
    await page.tap('#screen', { position: { x: 195, y: 300 } })
    await page.waitForTimeout(300)
    check(hidden && await shown(), 'phone: a tap shows the bar')
    const boxes = await page.$$eval('#controls button, #seek', (els) => els.filter((e) => e.offsetParent).map((e) => {
      const r = e.getBoundingClientRect()
      return { what: e.id, width: r.width, height: r.height }
    }))
    const small = boxes.filter((b) => b.width < 44 || b.height < 44)
    check(boxes.length >= 6 && small.length === 0, `phone: the bar's ${boxes.length} controls are at least 44x44 px ` +
      small.map((b) => `${b.what} ${b.width.toFixed(0)}x${b.height.toFixed(0)}`).join(', '))
    await page.tap('#pause')
    await page.waitForTimeout(300)
    const a = await page.evaluate(() => window.kablotz.status())
    await page.waitForTimeout(700)
    const b = await page.evaluate(() => window.kablotz.status())
    check(a.paused && b.paused && a.seconds === b.seconds, `phone: the bar's pause stops the show (${b.seconds.toFixed(3)} s)`)
    await page.tap('#fullscreen')
    await page.waitForTimeout(300)
    const full = await page.evaluate(() => ({ how: window.kablotz.fullscreen, filled: document.documentElement.classList.contains('filled'),
      phase: window.kablotz.phase, covered: !document.getElementById('error').classList.contains('hidden') }))
    check(full.how === 'viewport' && full.filled && full.phase === 'running' && !full.covered && errors.length === 0,
      `phone: without full screen for elements the picture fills the viewport and the show runs on (${JSON.stringify(full)})`)
    const download = page.waitForEvent('download', { timeout: 5000 }).catch(() => null)
    await page.tap('#screenshot')
    const saved = await download
    check(saved && /^kablotz-.*\.png$/.test(saved.suggestedFilename()), `phone: the screenshot button downloads a PNG (${saved && saved.suggestedFilename()})`)
    check(errors.length === 0, `phone: no page errors ${errors.join('; ')}`)
    await context.close()
  }

  // --- reduced motion: softened flashes --------------------------------------------------------------
  {
    const context = await browser.newContext({ viewport: { width: 960, height: 600 }, reducedMotion: 'reduce' })
    const page = await context.newPage()
    await page.goto(base)
    await page.waitForFunction(() => window.kablotz.args, null, { timeout: 30000 })
    const notice = await page.textContent('#flash-notice')
    const args = await page.evaluate(() => window.kablotz.args)
    check(/flashing images.*softened/.test(notice) && args.includes('--soft-flashes'),
      `flashes: with reduced motion asked for, the page says so and passes --soft-flashes ("${notice}")`)
    // The show's own option, where the program has it.
    const known = execFileSync(path.join(nativeDir, 'kablotz'), ['--help'], { encoding: 'utf8' }).includes('--soft-flashes')
    if (known) {
      const startMs = await startShow(page).catch(() => -1)
      check(startMs >= 0, 'flashes: the show plays with softened flashes')
    } else {
      console.log('flashes: this program has no --soft-flashes yet; the show with it is not tried')
    }
    await context.close()
  }

  // --- start at 4x CPU throttling --------------------------------------------------------------
  {
    const page = await browser.newPage({ viewport: { width: 960, height: 600 } })
    const cdp = await page.context().newCDPSession(page)
    await cdp.send('Emulation.setCPUThrottlingRate', { rate: 4 })
    await page.goto(base)
    const startMs = await startShow(page)
    check(startMs <= 1500, `start: at 4x CPU throttling the first frame with music ${startMs.toFixed(0)} ms after the click (at most 1500)`)
    await page.close()
  }

  // --- Play without sound: the show started behind the panel runs with its music muted -----------
  {
    const page = await browser.newPage({ viewport: { width: 960, height: 600 } })
    await page.goto(base)
    await page.waitForSelector('#play:not([disabled])', { timeout: 30000 })
    await page.click('#play-silent')
    await page.waitForFunction(() => window.kablotz.frames > 60 && window.kablotz.heard, null, { timeout: 30000 })
    const silent = await page.evaluate(() => ({ gain: window.kablotz.audio.gain.gain.value, heard: window.kablotz.heard }))
    await page.keyboard.press('Escape')
    await page.waitForFunction(() => window.kablotz.phase !== 'running', null, { timeout: 10000 })
    check(silent.gain === 0 && await page.evaluate(() => window.kablotz.phase) === 'ended',
      `play: without sound the show runs (at ${silent.heard.order}/${silent.heard.row}) with its music silent and ends on Escape`)
    await page.close()
  }

  // --- a second visit without a network: the service worker's copy -------------------------------
  {
    const context = await browser.newContext()
    const page = await context.newPage()
    await page.goto(base)
    await page.waitForFunction(() => window.kablotz.phase === 'ready', null, { timeout: 30000 })
    await page.evaluate(() => navigator.serviceWorker.ready)
    await page.waitForTimeout(500)
    await context.setOffline(true)
    await page.reload()
    const startMs = await startShow(page).catch(() => -1)
    check(startMs >= 0, `offline: a second visit without a network plays with music (${startMs.toFixed(0)} ms after the click)`)
    await context.close()
  }

  // --- the start panel: sizes, touch targets; sharp scaling at 1280x720 -----------------------
  {
    const page = await browser.newPage({ viewport: { width: 1280, height: 720 } })
    await page.goto(base)
    await page.waitForFunction(() => window.kablotz.phase === 'ready', null, { timeout: 30000 })
    const size = fs.statSync(path.join(webDir, 'Kablotz.ks')).size
    const said = await page.textContent('#progress-text')
    check(said.startsWith(`${(size / 1048576).toFixed(1)} MiB loaded.`), `sizes: the data's size in MiB ("${said}")`)
    for (const viewport of [{ width: 1280, height: 720 }, { width: 390, height: 844 }]) {
      await page.setViewportSize(viewport)
      const boxes = await page.$$eval('#start button, #start a', (els) => els.map((e) => {
        const r = e.getBoundingClientRect()
        return { what: e.id || e.textContent, width: r.width, height: r.height }
      }))
      const small = boxes.filter((b) => b.width < 44 || b.height < 44)
      check(boxes.length >= 5 && small.length === 0, `touch: every button and link on the start panel is at least 44x44 px at ` +
        `${viewport.width}x${viewport.height} ${small.map((b) => `${b.what} ${b.width.toFixed(0)}x${b.height.toFixed(0)}`).join(', ')}`)
    }
    await page.setViewportSize({ width: 1280, height: 720 })
    // (Once the show started behind the panel waits for the click and draws no more.)
    await page.waitForFunction(() => window.kablotz.audio.pending, null, { timeout: 30000 })
    // Every fourth row lit: each lit row must come out equally tall (3.6 px at 720 px) and
    // sharp (whole pixels inside, at most one blended pixel at each edge).
    await page.evaluate(() => {
      const pixels = new Uint32Array(320 * 200)
      for (let y = 0; y < 200; y += 4) pixels.fill(0xffffff, y * 320, (y + 1) * 320)
      document.getElementById('start').classList.add('hidden')
      document.getElementById('screen').classList.remove('idle')
      window.kablotz.draw(pixels, 320, 200)
    })
    await page.waitForTimeout(200)
    const shot = 'data:image/png;base64,' + (await page.screenshot()).toString('base64')
    const column = await page.evaluate(async (url) => {
      const im = new Image()
      im.src = url
      await im.decode()
      const c = document.createElement('canvas')
      c.width = im.width; c.height = im.height
      const g = c.getContext('2d')
      g.drawImage(im, 0, 0)
      const d = g.getImageData(im.width >> 1, 0, 1, im.height).data
      return Array.from({ length: im.height }, (_, y) => d[y * 4 + 1])
    }, shot)
    const lit = []
    for (let y = 0; y < column.length; ++y) {
      if (column[y] === 0) continue
      const run = { cover: 0, blended: 0, full: 0 }
      for (; y < column.length && column[y] > 0; ++y) {
        run.cover += column[y] / 255
        if (column[y] >= 250) ++run.full
        else ++run.blended
      }
      lit.push(run)
    }
    const covers = lit.map((r) => r.cover)
    const spread = Math.max(...covers) - Math.min(...covers)
    const prescale = await page.evaluate(() => window.kablotz.prescale)
    console.log(`scaling: ${lit.length} lit rows, ${Math.min(...covers).toFixed(2)} to ${Math.max(...covers).toFixed(2)} px tall, ` +
      `at most ${Math.max(...lit.map((r) => r.blended))} blended pixels each, enlarged ${prescale}x then scaled`)
    check(lit.length === 50 && spread <= 0.35 && lit.every((r) => r.blended <= 2 && r.full >= 2),
      'scaling: every pixel row equally tall and sharp at 1280x720')
    await page.close()
  }

  // --- what the page says when the data is missing or damaged ---------------------------------
  const damaged = new Uint8Array(4096).fill(0x5a)
  const missing = { status: 404, body: 'not found' }
  for (const [what, file, query, reply, expected] of [
    ['missing data file', 'Kablotz.ks', '', missing, /could not be loaded.*404/],
    ['damaged archive', 'Kablotz.ks', '', { status: 200, body: Buffer.from(damaged) }, /Kistel file system/],
    ['damaged archive in the bench', 'Kablotz.ks', '?bench', { status: 200, body: Buffer.from(damaged) }, /cannot open the archive/],
    ['missing program', 'kablotz.wasm', '', missing, /program \(kablotz\.wasm\) could not be loaded: 404/],
    ['damaged program', 'kablotz.wasm', '', { status: 200, contentType: 'application/wasm', body: Buffer.from(damaged) },
      /program \(kablotz\.wasm\) is damaged/],
  ]) {
    const page = await browser.newPage()
    await page.route(`**/${file}`, (route) => route.fulfill(reply))
    await page.goto(base + query)
    await page.waitForFunction(() => ['ready', 'ended', 'error'].includes(window.kablotz.phase), null, { timeout: 30000 })
    // (The show started behind the panel may report its failure a moment after the data.)
    if (!query) await page.evaluate(() => window.kablotz.phase === 'ready' && document.getElementById('play-silent').click())
    await page.waitForFunction(() => ['ended', 'error'].includes(window.kablotz.phase), null, { timeout: 30000 })
    const shown = await page.isVisible('#error') ? await page.textContent('#error-text') : ''
    check(expected.test(shown) && !/Aborted|ASSERTIONS/.test(shown), `errors: a ${what} is reported on the page ("${shown}")`)
    await page.close()
  }

  // --- without the music player: an offer to play without sound, at once ------------------------
  // (The browser's request interception does not see a worklet's files: a copy of the build
  // without the file is served instead.)
  for (const file of ['kablotz-worklet.js', 'chiptune3/libopenmpt.worklet.js']) {
    const copy = path.join(snapDir, 'without')
    fs.rmSync(copy, { recursive: true, force: true })
    fs.cpSync(webDir, copy, { recursive: true })
    for (const suffix of ['', '.br', '.gz']) fs.rmSync(path.join(copy, file + suffix), { force: true })
    const partial = await serve(copy, 0)
    const page = await browser.newPage()
    await page.goto(`http://127.0.0.1:${partial.address().port}/`)
    await page.waitForFunction(() => window.kablotz.phase === 'ready', null, { timeout: 30000 })
    const waited = Date.now()
    await page.waitForSelector('#sound-text:not(.hidden)', { timeout: 10000 }).catch(() => {})
    const offered = { after: Date.now() - waited, text: await page.textContent('#sound-text'),
      silent: await page.isEnabled('#play-silent'), play: await page.isVisible('#play') }
    check(offered.after < 1000 && /cannot play.*without it/.test(offered.text) && offered.silent && !offered.play,
      `errors: without ${file} the page offers the show without sound at once ("${offered.text}", ${offered.after} ms after the data)`)
    await page.click('#play-silent')
    await page.waitForFunction(() => window.kablotz.frames > 30, null, { timeout: 30000 })
    await page.keyboard.press('Escape')
    await page.waitForFunction(() => window.kablotz.phase !== 'running', null, { timeout: 10000 })
    check(await page.evaluate(() => window.kablotz.phase) === 'ended', `errors: without ${file} the show plays without sound`)
    await page.close()
    partial.close()
  }
} finally {
  await browser.close()
  server.close()
  fs.rmSync(snapDir, { recursive: true, force: true })
}
console.log(`browser test: ${failures ? `${failures} failed` : 'all passed'} in ${((Date.now() - started) / 1000).toFixed(1)} s`)
process.exit(failures ? 1 : 0)
