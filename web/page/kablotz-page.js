// The page around the show: loads the data with a progress bar (and meanwhile the program and
// the music player), starts the show on a click (browsers allow sound only after one), draws its
// frames on the canvas, feeds it keys, plays its module in Web Audio and reports the position
// heard. window.kablotz holds the state a test or the console may look at. The viewer's keys and
// control bar are controls.js's.
import { Controls } from './controls.js'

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
// The song plays in an audio worklet of the page's own (kablotz-worklet.js, libopenmpt inside),
// made while the data downloads so that the click only has to start it. The worklet dates every
// row change by its sample frame; the output's timestamps (getOutputTimestamp) say which sample
// frame is heard when, so the row handed to the show is the one heard while its frame is on
// screen.
class Audio {
  constructor() {
    this.context = null
    this.node = null
    this.gain = null
    this.rows = []  // [context time the row starts, order * 256 + row], oldest first
    this.serial = 0
    this.playing = false  // the show has started the song
    this.started = false  // the show has started a song once
    this.released = false  // the Play click came: the song may sound
    this.pending = false  // the song waits for the click
    this.muted = false
    this.volume = 1
    this.paused = false  // the show holds its song
    this.held = []  // messages for the song while it waits for the click, sent after 'play'
    this.ready = this.prepare()
    this.ready.catch(() => {})
  }

  // Makes the context, the worklet and libopenmpt. Before a click the context is suspended
  // (browsers start sound only after one); the worklet loads all the same.
  async prepare() {
    if (typeof AudioContext !== 'function' || !('audioWorklet' in AudioContext.prototype)) {
      throw new Error('this browser has no Web Audio worklets')
    }
    this.context = new AudioContext({ latencyHint: 'interactive' })
    await this.context.audioWorklet.addModule('kablotz-worklet.js').catch((e) => {
      throw new Error(`its player (kablotz-worklet.js, chiptune3/libopenmpt.worklet.js) could not be loaded: ${e.message || e}`)
    })
    this.node = new AudioWorkletNode(this.context, 'kablotz-music',
      { numberOfInputs: 0, numberOfOutputs: 1, outputChannelCount: [2] })
    this.gain = this.context.createGain()
    this.node.connect(this.gain).connect(this.context.destination)
    await new Promise((resolve, reject) => {
      const timer = setTimeout(() => reject(new Error('its player did not start within 10 s')), 10000)
      let started = false
      this.node.port.onmessage = (e) => {
        const m = e.data
        if (m.cmd === 'ready') {
          clearTimeout(timer)
          started = true
          resolve()
        }
        if (m.cmd === 'error') {
          // Before it started the page offers the show without sound; after, the show stops.
          clearTimeout(timer)
          if (started) showError(`The music could not be played: ${m.message}.`)
          else reject(new Error(m.message))
        }
        if (m.cmd === 'row' && m.serial === this.serial && this.playing) {
          this.rows.push([m.frame / this.context.sampleRate, m.position])
          if (this.rows.length > 4096) this.rows.splice(0, 2048)
        }
      }
    })
  }

  // Called from the click: the context may start now. Fails when the sound cannot play.
  async start() {
    const resumed = this.context ? this.context.resume() : null
    await this.ready
    await Promise.race([resumed, new Promise((resolve) => setTimeout(resolve, 2000))])
    if (this.context.state !== 'running') throw new Error('the browser did not let it start')
  }

  // After the click: a song the show started before it begins now (muted for a show played
  // without sound).
  release(muted) {
    this.muted = muted
    this.gain.gain.value = muted ? 0 : this.volume
    this.released = true
    if (this.pending) this.play()
  }

  play() {
    this.pending = false
    this.playedAt = performance.now()
    this.node.port.postMessage({ cmd: 'play', serial: ++this.serial })
    for (const m of this.held.splice(0)) this.node.port.postMessage(m)
  }

  // A message for the playing song; one for a song held until the click waits for it.
  send(message) {
    if (this.pending) this.held.push(message)
    else this.node.port.postMessage(message)
  }

  seek(seconds) { this.send({ cmd: 'seek', value: seconds }) }

  // Stops the sound for good (the show plays without it).
  close() {
    if (this.context) this.context.close().catch(() => {})
    this.context = null
  }

  latency() {
    const c = this.context
    return (c.baseLatency || 0) + (c.outputLatency || 0)
  }

  load(buffer) { this.node.port.postMessage({ cmd: 'load', data: buffer }, [buffer]) }

  command(command, value) {
    const port = this.node.port
    switch (command) {
      case 1:  // play from the start
        this.rows = []
        this.held = []
        this.playing = this.started = true
        if (this.released) this.play()
        else this.pending = true
        break
      case 2:  // jump to an order
        this.send({ cmd: 'order', value })
        break
      case 3:  // stop
        this.playing = this.pending = false
        this.rows = []
        this.held = []
        port.postMessage({ cmd: 'stop' })
        break
      case 5:  // free
        this.playing = this.pending = false
        this.rows = []
        this.held = []
        port.postMessage({ cmd: 'free' })
        break
      case 4:  // volume, 64 = the module's level
        this.volume = value / 64
        if (!this.muted) this.gain.gain.value = this.volume
        break
      case 6:  // pause (1) or play on (0)
        this.paused = value !== 0
        port.postMessage({ cmd: 'pause', value: this.paused })
        break
    }
  }

  // The context time heard at the performance time `at` (milliseconds).
  heardAt(at) {
    const c = this.context
    const stamp = c.getOutputTimestamp ? c.getOutputTimestamp() : null
    if (stamp && stamp.performanceTime > 0) return stamp.contextTime + (at - stamp.performanceTime) / 1000
    return c.currentTime - this.latency() + (at - performance.now()) / 1000
  }

  // The song's position (order * 256 + row) heard in the middle of the time the frame being
  // made is on screen, or -1 before the song is heard.
  heard() {
    const at = this.heardAt(frameClock.shown() + frameClock.interval / 2)
    let heard = -1
    for (let i = this.rows.length - 1; i >= 0; --i) {
      if (this.rows[i][0] <= at) { heard = this.rows[i][1]; break }
    }
    state.heard = heard < 0 ? null : { order: heard >> 8, row: heard & 255 }
    return heard
  }

  // Whether the show should wait for its song: started, not heard yet, and either held for the
  // click or played less than 2 s ago (then the show goes on without it).
  waiting() {
    if (!this.playing || this.paused) return false
    if (!this.released) return true
    return this.heard() < 0 && performance.now() - this.playedAt < 2000
  }
}

// The browser's animation frames: when the current one began and how far apart they are. A frame
// drawn in one is shown from the next.
const frameClock = {
  start: 0,
  interval: 1000 / 60,
  tick(t) {
    const d = t - this.start
    if (this.start > 0 && d > 4 && d < 50) this.interval += (d - this.interval) * 0.1
    this.start = t
    requestAnimationFrame((t) => this.tick(t))
  },
  // When the frame being made appears on screen (performance time, milliseconds).
  shown() {
    const now = performance.now()
    const start = now - this.start < this.interval ? this.start : now
    return start + this.interval
  },
}
requestAnimationFrame((t) => frameClock.tick(t))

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
const controls = new Controls({ state, canvas, pushKey: (code) => keys.push(code) })

// The show's clock. A show started behind the start panel loads and fades its loading picture
// out of sight: that runs five times as fast up to its song, so the show soon waits for the
// click with it (or, clicked earlier, soon sounds).
const clock = {
  ahead: 0,
  last: 0,
  now() {
    const t = performance.now()
    if (prestarted && audio && !audio.started && this.last) this.ahead += (t - this.last) * 4
    this.last = t
    return t + this.ahead
  },
}

// For the browser test: per frame shown, when it appears and the row it shows, with the output's
// timestamp of that moment; and when each row starts in the song (context time).
function logSync(heard) {
  const c = audio.context
  const stamp = c.getOutputTimestamp ? c.getOutputTimestamp() : { contextTime: 0, performanceTime: 0 }
  const log = state.sync || (state.sync = { frames: [] })
  log.frames.push([frameClock.shown(), heard, stamp.contextTime, stamp.performanceTime])
  if (log.frames.length > 1200) log.frames.splice(0, 600)
  log.rows = audio.rows
  log.interval = frameClock.interval
}

// Shows 0x00RRGGBB pixels of the show's size on the canvas.
function draw(pixels, width, height) {
  const out = new Uint32Array(image.data.buffer)
  for (let i = 0; i < width * height; ++i) {
    const p = pixels[i]
    out[i] = 0xff000000 | (p & 0xff) << 16 | (p & 0xff00) | (p >> 16) & 0xff
  }
  source2d.putImageData(image, 0, 0)
  context2d.drawImage(source, 0, 0, canvas.width, canvas.height)
}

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
    // With sound, no picture before the music is heard: the show holds its clock until then.
    if (audio && audio.waiting()) return
    const heard = audio ? audio.heard() : -1
    draw(pixels, width, height)
    // Out of sight until the click; a show started behind the panel until its music.
    if (state.phase === 'running' && (!prestarted || !audio || audio.started)) canvas.classList.remove('idle')
    ++state.frames
    if (heard >= 0 && !state.firstMusicFrame) state.firstMusicFrame = { at: performance.now() }
    if (audio && audio.playing) logSync(heard)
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
  screenshot() { controls.screenshot() },
}
// For tests: a picture on the canvas as the show would present it.
state.draw = (pixels, width, height) => {
  page.open(document.title, width, height)
  draw(pixels, width, height)
}

// --- running ---------------------------------------------------------------------------------
let showData = null
let audio = null  // the music player, null to play without sound
let program = null  // the compiled kablotz.wasm
let nextModule = null  // a program instance made ahead of its run

function print(line) {
  state.output += line + '\n'
  const out = $('output')
  out.textContent = state.output
  console.log(line)
}

// What the program's runtime says when it stops, without the build hints meant for developers.
function abortMessage(what) {
  const text = String(what && what.message || what).replace(/^Aborted\((.*)\)[^)]*$/s, '$1')
    .replace(/\s*Build with -s ASSERTIONS=1 for more info\.?/, '').trim()
  return `The show stopped: ${text || 'its program failed'}.`
}

async function compileProgram() {
  let response
  try {
    response = await fetch('kablotz.wasm')
  } catch (e) {
    throw new Error(`the show's program (kablotz.wasm) could not be loaded: ${e.message || e}`)
  }
  if (!response.ok) throw new Error(`the show's program (kablotz.wasm) could not be loaded: ${response.status} ${response.statusText}`)
  try {
    // Compiles while it downloads where the server names its type.
    if (WebAssembly.compileStreaming && /wasm/.test(response.headers.get('Content-Type') || '')) {
      return await WebAssembly.compileStreaming(response)
    }
    return await WebAssembly.compile(await response.arrayBuffer())
  } catch (e) {
    throw new Error(`the show's program (kablotz.wasm) is damaged: ${e.message || e}`)
  }
}

// A program instance with the data in its file system, ready for callMain.
async function makeModule() {
  const module = await KablotzModule({
    print,
    printErr: (line) => { state.errors.push(line); console.warn(line) },
    kablotzPage: page,
    kablotzAudio: null,
    kablotzShowError: showError,
    kablotzEnded: (code) => ended(code),
    kablotzNow: () => clock.now(),
    onAbort: (what) => showError(abortMessage(what)),
    noInitialRun: true,
    instantiateWasm: (imports, done) => {
      WebAssembly.instantiate(program, imports).then((instance) => done(instance, program),
        (e) => showError(abortMessage(e)))
      return {}
    },
  })
  module.FS.writeFile('/Kablotz.ks', showData)
  return module
}

// Starts the program with these arguments.
async function launch(args) {
  state.exitCode = null
  state.errors = []
  const module = await (nextModule || makeModule())
  nextModule = null
  module.kablotzAudio = audio
  state.args = args
  try {
    module.callMain(args)
  } catch (e) {
    if (!(e && e.name === 'ExitStatus')) throw e
  }
  if (state.exitCode === null) controls.attach(module)
}

async function run(args) {
  state.phase = 'running'
  state.frames = 0
  state.firstMusicFrame = null
  await launch(args)
}

// With sound the show starts as soon as it can, behind the start panel: it loads its parts and
// fades its loading picture, then holds its song (and so its clock) until the Play click.
let prestarted = false
async function prestart() {
  if (state.phase !== 'ready' || !audio || prestarted) return
  prestarted = true
  state.prestarted = true
  await launch(argsFromQuery(true))
}

function ended(code) {
  state.exitCode = code
  // A program instance runs once: make the next one now, for Play again.
  if (!query.has('bench')) nextModule = makeModule()
  if (state.phase === 'error') return
  if (code !== 0) {
    // The show has already put its own report on the page unless it ran without one (bench).
    showError(state.errors.join('\n') || `The show ended with exit code ${code}.`)
    return
  }
  state.phase = 'ended'
  if (audio) audio.command(3, 0)
  if (!query.has('bench')) $('end').classList.remove('hidden')
}

function argsFromQuery(withSound) {
  const args = []
  if (query.has('bench')) args.push('--bench')
  if (!withSound) args.push('--no-sound')
  if (query.has('debug')) args.push('--debug')
  if (query.has('loop')) args.push('--loop')
  const moment = controls.startArgs(query)
  if (query.get('part') && !moment.includes('--from')) args.push('--part', query.get('part'))
  args.push(...moment)
  if (query.get('frames')) args.push('--frames', query.get('frames'))
  if (query.has('snapshots')) args.push('--snapshot', '/snapshots')
  return args
}

// The sound cannot play: say why and offer the show without it.
function offerSilent(reason) {
  state.soundError = reason
  if (audio) audio.close()
  audio = null
  $('sound-text').textContent = `The sound cannot play (${reason}). The show can play without it.`
  $('sound-text').classList.remove('hidden')
  $('play').disabled = true
  $('play').classList.add('hidden')
  $('play-silent').disabled = state.phase !== 'ready'
  if (state.phase === 'ready') $('play-silent').focus()
}

async function play(withSound) {
  state.clickedAt = performance.now()
  state.firstMusicFrame = null
  $('play').disabled = $('play-silent').disabled = true
  if (withSound || prestarted) {
    try {
      await audio.start()
    } catch (e) {
      // A show started behind the panel stays held; a new one plays without sound.
      prestarted = false
      if (withSound) { offerSilent(e.message || String(e)); return }
      audio.close()
      audio = null
    }
  } else if (audio) {
    audio.close()
    audio = null
  }
  $('start').classList.add('fading')
  setTimeout(() => $('start').classList.add('hidden'), 600)
  state.sound = withSound
  if (prestarted) {
    // The show started behind the panel: let its song (muted without sound) and clock go.
    state.phase = 'running'
    audio.release(!withSound)
    return
  }
  if (audio) audio.release(false)
  await run(argsFromQuery(withSound))
}

async function main() {
  if (typeof WebAssembly !== 'object') {
    showError('This browser does not run WebAssembly, which the show needs.')
    return
  }
  $('again').onclick = () => {
    $('end').classList.add('hidden')
    run(argsFromQuery(state.sound)).catch((e) => showError(String(e.message || e)))
  }
  if ('serviceWorker' in navigator && !query.has('bench')) {
    // Keeps a copy of the show for visits without a network; the page works without it.
    navigator.serviceWorker.register('sw.js').catch(() => {})
  }
  // Everything the click needs comes while the data downloads: the program (compiled), its
  // script, and the music player with libopenmpt.
  if (!query.has('bench')) {
    state.audio = audio = new Audio()
    audio.ready.catch((e) => { if (state.phase === 'loading' || state.phase === 'ready') offerSilent(e.message || String(e)) })
  }
  try {
    const compiled = compileProgram()
    const script = loadScript('kablotz.js').catch(() => {
      throw new Error('the show\'s script (kablotz.js) could not be loaded')
    })
    compiled.catch(() => {})
    script.catch(() => {})
    showData = await fetchWithProgress('Kablotz.ks', (f) => {
      $('progress-bar').style.width = `${Math.round(Math.min(f, 1) * 100)}%`
    }).catch((e) => { throw new Error(`its data (${e.message})`) })
    $('progress-bar').style.width = '100%'
    program = await compiled
    await script
    if (!query.has('bench')) nextModule = makeModule()
  } catch (e) {
    showError(`The show could not be loaded: ${e.message}.`)
    return
  }
  $('progress-text').textContent = `${(showData.length / 1048576).toFixed(1)} MiB loaded.`
  state.phase = 'ready'
  if (query.has('bench')) {
    $('start').classList.add('hidden')
    canvas.classList.remove('idle')
    $('output').classList.remove('hidden')
    print('bench: the whole show on the virtual clock, without sound')
    // Let the page paint before the run takes the thread.
    setTimeout(() => run(argsFromQuery(false)).catch((e) => showError(String(e.message || e))), 50)
    return
  }
  $('play').disabled = !audio
  $('play-silent').disabled = false
  if (audio) audio.ready.then(() => prestart()).catch(() => {})
  $('play').onclick = () => play(true).catch((e) => showError(String(e.message || e)))
  $('play-silent').onclick = () => play(false).catch((e) => showError(String(e.message || e)))
}

main()
