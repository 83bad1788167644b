// The page around the show: loads the data with a progress bar, starts the show on a click
// (browsers allow sound only after one), draws its frames on the canvas, feeds it keys, plays
// its module in Web Audio and reports the position heard. window.kablotz holds the state a test
// or the console may look at.
import { ChiptuneJsPlayer } from './chiptune3/chiptune3.js'

const $ = (id) => document.getElementById(id)
const query = new URLSearchParams(location.search)
const state = window.kablotz = {
  phase: 'loading',  // loading, ready, running, ended, error
  frames: 0, heard: null, exitCode: null, output: '', errors: [], pictures: {},
}

function showError(message) {
  state.phase = 'error'
  state.error = message
  $('error-text').textContent = message
  $('error').classList.remove('hidden')
  $('start').classList.add('hidden')
  $('end').classList.add('hidden')
}
window.addEventListener('error', (e) => showError(String(e.message || e)))
window.addEventListener('unhandledrejection', (e) => showError(String(e.reason && e.reason.message || e.reason)))

// --- data -------------------------------------------------------------------------------
async function fetchWithProgress(url, onProgress) {
  const response = await fetch(url)
  if (!response.ok) throw new Error(`${url}: ${response.status} ${response.statusText}`)
  const total = Number(response.headers.get('Content-Length')) || 0
  const reader = response.body.getReader()
  const chunks = []
  let received = 0
  for (;;) {
    const { done, value } = await reader.read()
    if (done) break
    chunks.push(value)
    received += value.length
    if (total) onProgress(received / total)
  }
  const data = new Uint8Array(received)
  let at = 0
  for (const c of chunks) { data.set(c, at); at += c.length }
  return data
}

function loadScript(src) {
  return new Promise((resolve, reject) => {
    const s = document.createElement('script')
    s.src = src
    s.onload = resolve
    s.onerror = () => reject(new Error(`${src} could not be loaded`))
    document.head.appendChild(s)
  })
}

// --- music --------------------------------------------------------------------------------
// The worklet reports the mixer's order and row once per render quantum. What is heard trails
// the mixer by the context's base and output latency, so the position handed to the show is the
// latest report at least that old.
class Audio {
  constructor() {
    this.player = null
    this.reports = []  // [context time, order * 256 + row], oldest first
    this.module = null
    this.playing = false
  }
  async start() {
    // The player swallows a worklet that fails to load and then never reports ready: look for
    // its files first so a missing one is said at once.
    for (const file of ['chiptune3/chiptune3.worklet.js', 'chiptune3/libopenmpt.worklet.js']) {
      const r = await fetch(file, { method: 'HEAD' })
      if (!r.ok) throw new Error(`${file}: ${r.status} ${r.statusText}`)
    }
    if (typeof AudioContext !== 'function' || !('audioWorklet' in AudioContext.prototype)) {
      throw new Error('this browser has no Web Audio worklets')
    }
    return new Promise((resolve, reject) => {
      this.player = new ChiptuneJsPlayer({ repeatCount: -1 })
      const timer = setTimeout(() => reject(new Error('Web Audio did not start within 5 s')), 5000)
      this.player.onInitialized(() => { clearTimeout(timer); resolve() })
      this.player.onProgress((p) => {
        if (!this.playing) return
        const now = this.player.context.currentTime
        this.reports.push([now, p.order * 256 + p.row])
        if (this.reports.length > 2048) this.reports.splice(0, 1024)
      })
      this.player.onError((e) => showError(`The music could not be played (${e.type})`))
    })
  }
  latency() {
    const c = this.player.context
    return (c.baseLatency || 0) + (c.outputLatency || 0)
  }
  load(buffer) { this.module = buffer }
  command(command, value) {
    const p = this.player
    switch (command) {
      case 1:  // play from the start
        this.reports = []
        this.playing = true
        p.play(this.module.slice(0))
        break
      case 2:  // jump to an order
        p.setOrderRow(value, 0)
        break
      case 3:  // stop
      case 5:  // free
        this.playing = false
        p.stop()
        break
      case 4:  // volume, 64 = the module's level
        p.setVol(value / 64)
        break
    }
  }
  heard() {
    state.latency = this.latency()
    const at = this.player.context.currentTime - state.latency
    let heard = -1
    for (let i = this.reports.length - 1; i >= 0; --i) {
      if (this.reports[i][0] <= at) { heard = this.reports[i][1]; break }
    }
    state.heard = heard < 0 ? null : { order: heard >> 8, row: heard & 255 }
    return heard
  }
}

// --- the canvas and keys -------------------------------------------------------------------
// The show's picture goes into a hidden canvas of its own size; the visible canvas holds it
// enlarged by whole pixels to the next multiple at or above the size it is shown at, and the
// browser scales that smoothly the rest of the way, so every pixel row is equally tall.
const canvas = $('screen')
const context2d = canvas.getContext('2d', { alpha: false })
const source = document.createElement('canvas')
const source2d = source.getContext('2d', { alpha: false })
let image = null

function prescale() {
  const w = source.width || 320
  const h = source.height || 200
  const ratio = window.devicePixelRatio || 1
  const fit = Math.min(window.innerWidth * ratio / w, window.innerHeight * ratio / h)
  return Math.max(1, Math.min(8, Math.ceil(fit - 1e-6)))
}

function fitCanvas() {
  const k = prescale()
  if (canvas.width !== source.width * k || canvas.height !== source.height * k) {
    canvas.width = source.width * k
    canvas.height = source.height * k
  }
  context2d.imageSmoothingEnabled = false
  state.prescale = k
}
window.addEventListener('resize', fitCanvas)
const keys = []

const namedKeys = { Escape: 27, Enter: 13, Backspace: 8, Tab: 9, ' ': 32 }
window.addEventListener('keydown', (e) => {
  if (state.phase !== 'running') return
  let code = namedKeys[e.key]
  if (code === undefined && e.key.length === 1) code = e.key.charCodeAt(0) & 255
  if (code === undefined) return
  keys.push(code | (e.altKey ? 256 : 0) | (e.shiftKey ? 512 : 0) | (e.ctrlKey ? 1024 : 0))
  e.preventDefault()
})

const page = {
  open(title, width, height) {
    document.title = title || 'Kablotz'
    source.width = width
    source.height = height
    image = source2d.createImageData(width, height)
    fitCanvas()
  },
  close() {},
  present(pixels, width, height) {
    // 0x00RRGGBB words to the canvas's R, G, B, A bytes.
    const out = new Uint32Array(image.data.buffer)
    for (let i = 0; i < width * height; ++i) {
      const p = pixels[i]
      out[i] = 0xff000000 | (p & 0xff) << 16 | (p & 0xff00) | (p >> 16) & 0xff
    }
    source2d.putImageData(image, 0, 0)
    context2d.drawImage(source, 0, 0, canvas.width, canvas.height)
    ++state.frames
    if (audio) audio.heard()
  },
  // A picture the show hands over (bench snapshots): kept as a PNG data URL under its name.
  picture(name, pixels, width, height) {
    const c = document.createElement('canvas')
    c.width = width
    c.height = height
    const g = c.getContext('2d')
    const im = g.createImageData(width, height)
    const out = new Uint32Array(im.data.buffer)
    for (let i = 0; i < width * height; ++i) {
      const p = pixels[i]
      out[i] = 0xff000000 | (p & 0xff) << 16 | (p & 0xff00) | (p >> 16) & 0xff
    }
    g.putImageData(im, 0, 0)
    state.pictures[name.split('/').pop()] = c.toDataURL('image/png')
  },
  nextKey(take) {
    if (!keys.length) return -1
    return take ? keys.shift() : keys[0]
  },
}

// --- running ---------------------------------------------------------------------------------
let showData = null
let audio = null

function print(line) {
  state.output += line + '\n'
  const out = $('output')
  out.textContent = state.output
  console.log(line)
}

let wasmBinary = null

async function fetchProgram() {
  const r = await fetch('kablotz.wasm')
  if (!r.ok) throw new Error(`kablotz.wasm: ${r.status} ${r.statusText}`)
  return r.arrayBuffer()
}

async function run(args) {
  if (typeof KablotzModule !== 'function') await loadScript('kablotz.js')
  if (!wasmBinary) wasmBinary = await fetchProgram()
  state.phase = 'running'
  state.frames = 0
  state.exitCode = null
  state.errors = []
  const module = await KablotzModule({
    print,
    printErr: (line) => { state.errors.push(line); console.warn(line) },
    kablotzPage: page,
    kablotzAudio: audio,
    kablotzShowError: showError,
    kablotzEnded: (code) => ended(code),
    noInitialRun: true,
    wasmBinary,
  })
  module.FS.writeFile('/Kablotz.ks', showData)
  try {
    module.callMain(args)
  } catch (e) {
    if (!(e && e.name === 'ExitStatus')) throw e
  }
}

function ended(code) {
  state.exitCode = code
  if (state.phase === 'error') return
  if (code !== 0) {
    // The show has already put its own report on the page unless it ran without one (bench).
    showError(state.errors.join('\n') || `The show ended with exit code ${code}.`)
    return
  }
  state.phase = 'ended'
  if (audio && audio.player) audio.player.stop()
  $('fullscreen').classList.add('hidden')
  if (!query.has('bench')) $('end').classList.remove('hidden')
}

function argsFromQuery(withSound) {
  const args = []
  if (query.has('bench')) args.push('--bench')
  if (!withSound) args.push('--no-sound')
  if (query.has('debug')) args.push('--debug')
  if (query.has('loop')) args.push('--loop')
  if (query.get('part')) args.push('--part', query.get('part'))
  if (query.get('frames')) args.push('--frames', query.get('frames'))
  if (query.has('snapshots')) args.push('--snapshot', '/snapshots')
  return args
}

async function play(withSound) {
  $('play').disabled = $('play-silent').disabled = true
  if (withSound && !audio) {
    try {
      audio = new Audio()
      await audio.start()
    } catch (e) {
      audio = null
      $('progress-text').textContent = `The sound could not start (${e.message || e}). ` +
        'The show can play without it.'
      $('play-silent').disabled = false
      $('play-silent').focus()
      return
    }
  }
  $('start').classList.add('fading')
  setTimeout(() => $('start').classList.add('hidden'), 600)
  $('fullscreen').classList.remove('hidden')
  state.sound = withSound
  await run(argsFromQuery(withSound))
}

async function main() {
  if (typeof WebAssembly !== 'object') {
    showError('This browser does not run WebAssembly, which the show needs.')
    return
  }
  $('fullscreen').onclick = () => {
    // Where elements cannot go full screen (iPhone Safari) the canvas already fills the
    // viewport; the button then only hides itself.
    const el = document.documentElement
    const request = el.requestFullscreen || el.webkitRequestFullscreen
    if (request) Promise.resolve(request.call(el)).catch(() => {})
    else $('fullscreen').classList.add('hidden')
  }
  $('again').onclick = () => {
    $('end').classList.add('hidden')
    $('fullscreen').classList.remove('hidden')
    run(argsFromQuery(state.sound)).catch((e) => showError(String(e.message || e)))
  }
  if ('serviceWorker' in navigator && !query.has('bench')) {
    // Keeps a copy of the show for visits without a network; the page works without it.
    navigator.serviceWorker.register('sw.js').catch(() => {})
  }
  // The player's worklet is large: ask for it now so it is cached when Play is clicked.
  const warmPlayer = Promise.all(['chiptune3/chiptune3.worklet.js', 'chiptune3/libopenmpt.worklet.js']
    .map((f) => fetch(f).then((r) => r.arrayBuffer()).catch(() => null)))
  try {
    const program = fetchProgram()
    const script = loadScript('kablotz.js')
    showData = await fetchWithProgress('Kablotz.ks', (f) => {
      $('progress-bar').style.width = `${Math.round(Math.min(f, 1) * 100)}%`
    })
    $('progress-bar').style.width = '100%'
    await script
    wasmBinary = await program
  } catch (e) {
    showError(`The show could not be loaded: ${e.message}`)
    return
  }
  state.warmPlayer = warmPlayer
  $('progress-text').textContent = `${(showData.length / 1048576).toFixed(1)} MiB loaded.`
  state.phase = 'ready'
  if (query.has('bench')) {
    $('start').classList.add('hidden')
    $('output').classList.remove('hidden')
    print('bench: the whole show on the virtual clock, without sound')
    // Let the page paint before the run takes the thread.
    setTimeout(() => run(argsFromQuery(false)).catch((e) => showError(String(e.message || e))), 50)
    return
  }
  $('play').disabled = $('play-silent').disabled = false
  $('play').onclick = () => play(true).catch((e) => showError(String(e.message || e)))
  $('play-silent').onclick = () => play(false).catch((e) => showError(String(e.message || e)))
}

main()
