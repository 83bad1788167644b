// The music in the audio thread: libopenmpt (compiled to WebAssembly, shipped with chiptune3)
// renders the song, and whenever its row changes the page is told the sample frame the new row
// starts at. With the output's timestamps the page then knows which row is heard at any moment.
//
// Messages from the page: {cmd: 'load', data} parses a module (before it is played, so starting
// it costs nothing), {cmd: 'play', serial} plays it from the start, {cmd: 'order', value} jumps
// to an order, {cmd: 'seek', value} moves to `value` seconds from the song's start (to the sample),
// {cmd: 'pause', value} holds the song (silence, its position kept) or lets it play on,
// {cmd: 'stop'}, {cmd: 'free'}. To the page: {cmd: 'ready'} once libopenmpt runs,
// {cmd: 'row', serial, frame, position} with position = order * 256 + row, {cmd: 'error', message}.
import libopenmpt from './chiptune3/libopenmpt.worklet.js'

const kQuantum = 128  // frames per process() call
const kSlice = 32  // frames rendered per libopenmpt call: a row change is dated to within this
let lib = null
const loaded = libopenmpt().then((m) => { lib = m })

class KablotzMusic extends AudioWorkletProcessor {
  constructor() {
    super()
    this.module = 0
    this.left = 0
    this.right = 0
    this.playing = false
    this.paused = false
    this.serial = 0
    this.last = -1
    this.port.onmessage = (e) => this.command(e.data)
    loaded.then(() => {
      this.left = lib._malloc(4 * kQuantum)
      this.right = lib._malloc(4 * kQuantum)
      this.port.postMessage({ cmd: 'ready' })
    }, (e) => this.port.postMessage({ cmd: 'error', message: `libopenmpt did not start (${e && e.message || e})` }))
  }

  command(m) {
    if (!lib) return
    switch (m.cmd) {
      case 'load': {
        this.free()
        const bytes = new Uint8Array(m.data)
        const at = lib._malloc(bytes.length)
        lib.HEAPU8.set(bytes, at)
        this.module = lib._openmpt_module_create_from_memory(at, bytes.length, 0, 0, 0)
        lib._free(at)
        if (!this.module) {
          this.port.postMessage({ cmd: 'error', message: 'libopenmpt could not read the song' })
          return
        }
        lib._openmpt_module_set_repeat_count(this.module, -1)
        break
      }
      case 'play':
        if (!this.module) return
        lib._openmpt_module_set_position_order_row(this.module, 0, 0)
        this.serial = m.serial
        this.last = -1
        this.playing = true
        break
      case 'order':
        if (this.module) lib._openmpt_module_set_position_order_row(this.module, m.value, 0)
        break
      case 'seek':
        if (this.module) this.seek(m.value)
        break
      case 'pause':
        this.paused = m.value
        break
      case 'stop':
        this.playing = false
        break
      case 'free':
        this.free()
        break
    }
  }

  // libopenmpt lands on the row at or before the time; the rest is rendered and thrown away.
  // The row heard from there is reported again with the first frame played.
  seek(seconds) {
    const reached = lib._openmpt_module_set_position_seconds(this.module, seconds)
    let rest = Math.round((seconds - reached) * sampleRate)
    while (rest > 0) {
      const got = lib._openmpt_module_read_float_stereo(this.module, sampleRate, Math.min(rest, kQuantum), this.left, this.right)
      if (!got) break
      rest -= got
    }
    this.last = -1
  }

  free() {
    this.playing = false
    if (this.module) lib._openmpt_module_destroy(this.module)
    this.module = 0
  }

  process(inputs, outputs) {
    if (!this.playing || this.paused) return true
    const [left, right] = outputs[0]
    for (let at = 0; at < left.length; at += kSlice) {
      const n = Math.min(kSlice, left.length - at)
      const got = lib._openmpt_module_read_float_stereo(this.module, sampleRate, n, this.left, this.right)
      left.set(lib.HEAPF32.subarray(this.left >> 2, (this.left >> 2) + got), at)
      right.set(lib.HEAPF32.subarray(this.right >> 2, (this.right >> 2) + got), at)
      const position = lib._openmpt_module_get_current_order(this.module) * 256 +
        lib._openmpt_module_get_current_row(this.module)
      if (position !== this.last) {
        // The song's first row starts with its first frame; a later one somewhere in this slice.
        const frame = currentFrame + at + (this.last < 0 ? 0 : n / 2)
        this.port.postMessage({ cmd: 'row', serial: this.serial, frame, position })
        this.last = position
      }
      if (got < n) {
        this.playing = false
        break
      }
    }
    return true
  }
}

registerProcessor('kablotz-music', KablotzMusic)
