// Times the page's start in headless Chromium and counts the bytes the server sends:
//   node web/measure-start.mjs [BUILD_WEB] [RUNS]
// For each run in a fresh browser profile, unthrottled and at 4x CPU throttling: milliseconds
// from opening the page to its data loaded (ready) and to Play enabled, and from the Play click
// to the first frame presented while music is heard. Then one profile three times: a first
// visit, a second one (validators, service worker) and one without a network.
import { chromium } from 'playwright-core'
import { serve } from './serve.mjs'

const [dir = 'build-web', runs = '3'] = process.argv.slice(2)
const server = await serve(dir, 0)
let closedBytes = 0
const open = new Set()
server.on('connection', (s) => {
  open.add(s)
  s.on('close', () => { open.delete(s); closedBytes += s.bytesWritten })
})
const sent = () => closedBytes + [...open].reduce((n, s) => n + s.bytesWritten, 0)
const base = `http://127.0.0.1:${server.address().port}/`
const browser = await chromium.launch({
  executablePath: process.env.CHROMIUM || '/usr/lib/chromium/chromium',
  args: ['--autoplay-policy=no-user-gesture-required', '--no-sandbox'],
})

// In the page: when Play is clicked, and the first animation frame after a presented frame
// while the page reports a heard position.
const track = () => {
  const t = window.startTimes = {}
  addEventListener('click', () => { t.click = performance.now() }, true)
  const loop = () => {
    const k = window.kablotz
    if (k && t.click && !t.music && k.heard && k.frames > 0) t.music = performance.now()
    requestAnimationFrame(loop)
  }
  requestAnimationFrame(loop)
}

async function visit(rate, context) {
  const page = await context.newPage()
  await page.addInitScript(track)
  if (rate > 1) await (await context.newCDPSession(page)).send('Emulation.setCPUThrottlingRate', { rate })
  const bytes = sent()
  const opened = Date.now()
  await page.goto(base)
  await page.waitForFunction(() => window.kablotz.phase === 'ready', null, { timeout: 60000 })
  const ready = Date.now() - opened
  await page.waitForSelector('#play:not([disabled])', { timeout: 60000 })
  const playable = Date.now() - opened
  await page.click('#play')
  await page.waitForFunction(() => window.startTimes.music, null, { timeout: 30000 })
  const t = await page.evaluate(() => window.startTimes)
  const kB = Math.round((sent() - bytes) / 1024)
  await page.close()
  return `ready ${ready} ms, Play ${playable} ms, click to music ${Math.round(t.music - t.click)} ms, ${kB} kB sent`
}

for (const rate of [1, 4]) {
  for (let i = 0; i < Number(runs); ++i) {
    const context = await browser.newContext()
    console.log(`cold, CPU x${rate}: ${await visit(rate, context)}`)
    await context.close()
  }
}
const context = await browser.newContext()
console.log(`first visit: ${await visit(1, context)}`)
await new Promise((resolve) => setTimeout(resolve, 1500))
console.log(`second visit: ${await visit(1, context)}`)
await context.setOffline(true)
console.log(`offline visit: ${await visit(1, context).catch((e) => `failed (${e.message.split('\n')[0]})`)}`)
await browser.close()
server.close()
