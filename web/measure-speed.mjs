// Compares the browser's bench with native's, side by side:
//   node web/measure-speed.mjs [NATIVE] [BUILD_WEB] [ROUNDS] [QUERY]
// Each round runs `NATIVE --bench`, then `?bench` in one headless Chromium page that has
// already run it once (warm). Per part: the best frames/s of each side and their ratio, and the
// median of the rounds' own ratios (native over browser, one round's runs minutes apart at
// most). QUERY adds to the page's address and, as options, to native's command line:
// "part=5&frames=921" runs `--bench --part 5 --frames 921` and `?bench&part=5&frames=921`.
import { execFileSync } from 'node:child_process'
import { chromium } from 'playwright-core'
import { serve } from './serve.mjs'

const [native = 'build/kablotz', dir = 'build-web', roundsArg = '8', query = ''] =
  process.argv.slice(2)
const rounds = Math.max(1, Number(roundsArg) || 8)
const nativeArgs = query ? query.split('&').flatMap((kv) => {
  const [k, v] = kv.split('=')
  return v === undefined ? [`--${k}`] : [`--${k}`, v]
}) : []
const address = (server, round) =>
  `http://127.0.0.1:${server.address().port}/?bench${query ? '&' + query : ''}&round=${round}`

// Part name -> frames/s, with "show alone" for the whole show without the hashing.
function parse(out) {
  const figures = {}
  for (const line of out.split('\n')) {
    let m = line.match(/^(.+?)\s+\d+\s+([\d.]+)$/)
    if (m && m[1].trim() !== 'part') figures[m[1].trim()] = Number(m[2])
    m = line.match(/^show alone: .*?([\d.]+) frames\/s/)
    if (m) figures['show alone'] = Number(m[1])
  }
  return figures
}

const server = await serve(dir, 0)
const browser = await chromium.launch({
  executablePath: process.env.CHROMIUM || '/usr/lib/chromium/chromium',
  args: ['--no-sandbox'],
})
const page = await browser.newPage()
async function webBench(round) {
  await page.goto(address(server, round))
  await page.waitForFunction(() => window.kablotz && ['ended', 'error'].includes(window.kablotz.phase),
    null, { timeout: 300000, polling: 200 })
  const out = await page.evaluate(() => window.kablotz.output)
  if (!/^hash: /m.test(out)) throw new Error(`the browser's bench did not finish:\n${out}`)
  return parse(out)
}

await webBench('warm')
const nat = []
const web = []
for (let r = 0; r < rounds; ++r) {
  nat.push(parse(execFileSync(native, ['--bench', ...nativeArgs], { encoding: 'utf8' })))
  web.push(await webBench(r))
  process.stderr.write(`round ${r + 1} of ${rounds}\n`)
}
await browser.close()
server.close()

const median = (v) => {
  const s = [...v].sort((a, b) => a - b)
  const h = s.length >> 1
  return s.length % 2 ? s[h] : (s[h - 1] + s[h]) / 2
}
const col = (v, w) => String(v).padStart(w)
console.log(`${'part'.padEnd(20)}${col('native', 9)}${col('browser', 9)}${col('ratio', 7)}` +
  `${col('median ratio', 14)}   (best frames/s of ${rounds} rounds)`)
for (const part of Object.keys(web[0])) {
  const n = Math.max(...nat.map((f) => f[part]))
  const w = Math.max(...web.map((f) => f[part]))
  const paired = median(nat.map((f, i) => f[part] / web[i][part]))
  console.log(`${part.padEnd(20)}${col(n.toFixed(0), 9)}${col(w.toFixed(0), 9)}` +
    `${col((n / w).toFixed(2), 7)}${col(paired.toFixed(2), 14)}`)
}
