// The viewer's controls on the page: the keys, a control bar over the picture (play/pause, a seek
// bar with the parts as chapters, time, volume and mute, full screen, screenshot), links to a
// moment (#t=83.5, #t=1:23.5, #part=greetings) and the flash notice of the start panel.
//
// Keys go to the program's key queue, where the same player controls as in the desktop window
// act on them. The browser keeps its own keys: F11 (its full screen), F12 (its tools), F5 and
// every Ctrl, Cmd or Alt combination (reload, zoom, history) are never taken; S is the
// screenshot key (the program's F12). The bar's buttons call the program's kablotz_* functions,
// which make the same calls on its player.
const kF12 = 197
const namedKeys = {
  Escape: 27, Enter: 13, Backspace: 8, Tab: 9, ' ': 32, Home: 202, PageUp: 203, End: 205,
  PageDown: 206, ArrowRight: 207, ArrowLeft: 208, ArrowDown: 209, ArrowUp: 210,
}
// The keys the player acts on (the bar shows itself after them).
const controlKeys = new Set([' ', 'ArrowLeft', 'ArrowRight', 'PageUp', 'PageDown', 'Home', '[', ']',
  ',', '.', 'm', 'M', '+', '=', '-', 'h', 'H', '?'])
// The keys that switch something on and off: held down, they do not repeat.
const toggleKeys = new Set([' ', 'm', 'M', 'h', 'H', '?', 's', 'S'])
const kShownMs = 2500  // the bar stays this long after the pointer moved or a control key
const kTouchShownMs = 4000

// m:ss of a time in seconds.
export function clockText(seconds) {
  const s = Math.max(0, Math.floor(seconds + 1e-6))
  return `${Math.floor(s / 60)}:${String(s % 60).padStart(2, '0')}`
}

// The moment a link names, as the program's --from takes it: #t= seconds ("83.5", "83.5s") or
// minutes:seconds ("1:23.5"), #part= a part's number or name. Null when the address names none.
export function linkedMoment(hash) {
  const fields = new URLSearchParams(hash.replace(/^#/, ''))
  const t = (fields.get('t') || '').trim()
  // A plain number is seconds here, not a part's number as it would be for --from.
  if (/^\d+(\.\d*)?$/.test(t)) return `${t}s`
  if (t) return t
  const part = (fields.get('part') || '').trim()
  return part || null
}

// A time in seconds from #t=, or NaN.
function linkedSeconds(text) {
  const plain = /^(\d+(?:\.\d*)?)s?$/.exec(text)
  if (plain) return Number(plain[1])
  const clock = /^(\d+):(\d+(?:\.\d*)?)$/.exec(text)
  if (clock && Number(clock[2]) < 60) return Number(clock[1]) * 60 + Number(clock[2])
  return NaN
}

const reducedMotion = () => !!(window.matchMedia && window.matchMedia('(prefers-reduced-motion: reduce)').matches)

const svg = (path) => `<svg viewBox="0 0 24 24" aria-hidden="true"><path d="${path}"/></svg>`
const icons = {
  play: svg('M8 5v14l11-7z'),
  pause: svg('M6 5h4v14H6zM14 5h4v14h-4z'),
  previous: svg('M6 6h2v12H6zM9.5 12 18 18V6z'),
  next: svg('M16 6h2v12h-2zM6 18l8.5-6L6 6z'),
  sound: svg('M4 9v6h4l5 5V4L8 9zM15.5 12a4.5 4.5 0 0 0-2.5-4v8a4.5 4.5 0 0 0 2.5-4zM13 3.2v2.1a7 7 0 0 1 0 13.4v2.1a9 9 0 0 0 0-17.6z'),
  muted: svg('M4 9v6h4l5 5V4L8 9zM16.6 8.2 15.2 9.6 17.6 12l-2.4 2.4 1.4 1.4 2.4-2.4 2.4 2.4 1.4-1.4-2.4-2.4 2.4-2.4-1.4-1.4-2.4 2.4z'),
  camera: svg('M9 4 7.2 6H4a2 2 0 0 0-2 2v10a2 2 0 0 0 2 2h16a2 2 0 0 0 2-2V8a2 2 0 0 0-2-2h-3.2L15 4zm3 4.5a4.5 4.5 0 1 1 0 9 4.5 4.5 0 0 1 0-9zm0 2a2.5 2.5 0 1 0 0 5 2.5 2.5 0 0 0 0-5z'),
  fullscreen: svg('M4 4h6v2H6v4H4zM14 4h6v6h-2V6h-4zM4 14h2v4h4v2H4zM18 14h2v6h-6v-2h4z'),
  leave: svg('M8 4h2v6H4V8h4zM14 4h2v4h4v2h-6zM4 14h6v6H8v-4H4zM14 14h6v2h-4v4h-2z'),
}

// A bar button's icon, label and tooltip (with its key), changed only when its label changes.
function setButton(id, icon, label, key) {
  const button = document.getElementById(id)
  if (button.getAttribute('aria-label') === label) return
  button.innerHTML = icon
  button.setAttribute('aria-label', label)
  button.title = key ? `${label} (${key})` : label
}

const helpText = [
  ['Space', 'pause / play'], ['\u2190 \u2192', '5 s back / forward'],
  ['Page Up, Page Down, [ ]', 'previous / next part'], ['Home', 'from the start'],
  [', .', 'while paused: a frame back / forward'], ['M', 'sound off / on'], ['+ \u2212', 'volume'],
  ['S', 'screenshot (a PNG download)'], ['F11', 'full screen (the browser\u2019s)'],
  ['Escape', 'end the show'], ['H, ?', 'this list'],
]

export class Controls {
  // state: the page's window.kablotz; canvas: the picture; pushKey(code): the program's key queue.
  constructor({ state, canvas, pushKey }) {
    this.state = state
    this.canvas = canvas
    this.pushKey = pushKey
    this.module = null
    this.chapters = null  // {duration, parts: [{name, start}]}
    this.status = { running: false, playing: false }
    this.shownUntil = 0
    this.dragging = null  // the seek bar's time while it is dragged
    this.seekingTo = null  // {seconds, until}: a seek asked for, until the status shows it
    this.volumeApplied = false
    this.hovering = false  // a mouse over the bar
    this.addressMoment = null  // the paused moment the address names
    this.storedVolume = null  // the volume last remembered
    this.wasPhase = state.phase
    this.build()
    this.flashNotice()
    window.addEventListener('keydown', (e) => this.key(e), true)
    window.addEventListener('keyup', (e) => {
      if (this.running() && (e.key === ' ' || e.key === 'Enter')) e.preventDefault()
    }, true)
    window.addEventListener('pointermove', (e) => { if (e.pointerType === 'mouse') this.reveal(kShownMs) })
    window.addEventListener('pointerdown', (e) => this.tap(e))
    window.addEventListener('hashchange', () => this.followLink())
    for (const change of ['fullscreenchange', 'webkitfullscreenchange']) {
      document.addEventListener(change, () => this.update())
    }
    state.status = () => this.poll()
    state.controls = this
    requestAnimationFrame(() => this.tick())
  }

  // The program instance of the run on the page (from its start, also behind the start panel).
  attach(module) {
    this.module = module
    this.volumeApplied = false
    this.addressMoment = null
    this.state.firstStatus = null
    if (!this.chapters) {
      this.chapters = JSON.parse(module.ccall('kablotz_chapters', 'string', [], []))
      this.marks()
    }
  }

  // The arguments the page adds to the program's: the moment a link names, and softened flashes
  // when the address asks for them (?soft-flashes) or, except for the bench (its frames are
  // compared with the desktop's), the visitor's system asks for reduced motion.
  startArgs(query) {
    const args = []
    const moment = linkedMoment(location.hash)
    if (moment) args.push('--from', moment)
    if (query.has('soft-flashes') || (reducedMotion() && !query.has('bench'))) args.push('--soft-flashes')
    return args
  }

  running() { return this.state.phase === 'running' }

  call(name, types = [], args = []) {
    if (!this.module || !this.running()) return
    this.module.ccall(name, null, types, args)
    this.poll()
  }

  // The run's status, read from the program now.
  poll() {
    if (!this.module || !this.running()) {
      this.status = { running: false, playing: false }
    } else {
      this.status = JSON.parse(this.module.ccall('kablotz_status', 'string', [], []))
    }
    return this.status
  }

  // --- the bar ---------------------------------------------------------------------------------
  build() {
    const bar = this.bar = document.getElementById('controls') || document.body.appendChild(document.createElement('div'))
    bar.id = 'controls'
    bar.className = 'bar'
    bar.innerHTML = `
      <div id="seek" role="slider" aria-label="Position in the show" aria-valuemin="0" tabindex="-1">
        <div class="track"><div class="done"></div><div class="marks"></div><div class="thumb"></div></div>
        <div class="tip" hidden></div>
      </div>
      <div class="row">
        <button id="pause" title="Pause (Space)" aria-label="Pause">${icons.pause}</button>
        <button id="previous-part" title="Previous part (Page Up)" aria-label="Previous part">${icons.previous}</button>
        <button id="next-part" title="Next part (Page Down)" aria-label="Next part">${icons.next}</button>
        <span id="time">0:00 / 0:00</span>
        <span id="part-name"></span>
        <span class="spacer"></span>
        <button id="mute" title="Sound off (M)" aria-label="Sound off">${icons.sound}</button>
        <input id="volume" type="range" min="0" max="100" step="5" value="100" aria-label="Volume" title="Volume (+ and \u2212)">
        <button id="screenshot" title="Screenshot (S)" aria-label="Screenshot">${icons.camera}</button>
        <button id="fullscreen" title="Full screen" aria-label="Full screen">${icons.fullscreen}</button>
      </div>`
    const $ = (id) => document.getElementById(id)
    this.seek = $('seek')
    this.done = this.seek.querySelector('.done')
    this.thumb = this.seek.querySelector('.thumb')
    this.tip = this.seek.querySelector('.tip')
    this.time = $('time')
    this.partName = $('part-name')
    this.volume = $('volume')
    const click = (id, action) => $(id).addEventListener('click', (e) => {
      action()
      e.currentTarget.blur()  // Space and Enter stay the show's keys
      this.reveal(kShownMs)
    })
    click('pause', () => this.call('kablotz_set_paused', ['number'], [this.status.paused ? 0 : 1]))
    click('previous-part', () => this.call('kablotz_part', ['number'], [-1]))
    click('next-part', () => this.call('kablotz_part', ['number'], [1]))
    click('mute', () => this.call('kablotz_set_muted', ['number'], [this.status.muted ? 0 : 1]))
    click('screenshot', () => this.screenshot())
    click('fullscreen', () => this.toggleFullscreen())
    this.volume.addEventListener('input', () => {
      this.call('kablotz_set_muted', ['number'], [0])
      this.call('kablotz_set_volume', ['number'], [Number(this.volume.value)])
    })
    this.volume.addEventListener('change', () => this.volume.blur())
    bar.addEventListener('pointerenter', (e) => { this.hovering = e.pointerType === 'mouse' })
    bar.addEventListener('pointerleave', () => { this.hovering = false })
    this.seek.addEventListener('pointerdown', (e) => {
      if (!this.chapters) return
      this.seek.setPointerCapture(e.pointerId)
      this.dragging = this.timeAt(e)
      this.update()
    })
    this.seek.addEventListener('pointermove', (e) => {
      if (!this.chapters) return
      if (this.dragging !== null) this.dragging = this.timeAt(e)
      this.showTip(this.timeAt(e), e)
    })
    this.seek.addEventListener('pointerleave', () => { if (this.dragging === null) this.tip.hidden = true })
    const release = (e, seek) => {
      if (this.dragging === null) return
      const seconds = this.timeAt(e)
      this.dragging = null
      if (e.pointerType !== 'mouse') this.tip.hidden = true
      if (seek) {
        this.seekingTo = { seconds, until: performance.now() + 1500 }
        this.call('kablotz_seek_to', ['number'], [seconds])
      }
      this.update()
    }
    this.seek.addEventListener('pointerup', (e) => release(e, true))
    this.seek.addEventListener('pointercancel', (e) => release(e, false))

    const help = this.help = document.createElement('div')
    help.id = 'keys'
    help.className = 'panel hidden'
    help.innerHTML = '<h2>Keys</h2><table></table>'
    for (const [keys, what] of helpText) {
      const row = help.querySelector('table').insertRow()
      row.insertCell().textContent = keys
      row.insertCell().textContent = what
    }
    document.body.appendChild(help)
    const saying = this.saying = document.createElement('div')
    saying.id = 'saying'
    saying.setAttribute('role', 'status')
    document.body.appendChild(saying)
  }

  // The parts' starts as marks on the seek bar.
  marks() {
    const marks = this.seek.querySelector('.marks')
    marks.textContent = ''
    const { duration, parts } = this.chapters
    for (const part of parts.slice(1)) {
      const mark = document.createElement('div')
      mark.className = 'mark'
      mark.style.left = `${(100 * part.start / duration).toFixed(3)}%`
      marks.appendChild(mark)
    }
    this.seek.setAttribute('aria-valuemax', duration.toFixed(1))
  }

  timeAt(e) {
    const r = this.seek.getBoundingClientRect()
    const f = Math.min(1, Math.max(0, (e.clientX - r.left) / (r.width || 1)))
    return f * this.chapters.duration
  }

  // The part playing at a music time: its index.
  partAt(seconds) {
    const parts = this.chapters.parts
    let i = 0
    while (i + 1 < parts.length && parts[i + 1].start <= seconds + 1e-6) ++i
    return i
  }

  showTip(seconds, e) {
    const r = this.seek.getBoundingClientRect()
    this.tip.textContent = `${clockText(seconds)} \u00b7 ${this.chapters.parts[this.partAt(seconds)].name}`
    this.tip.hidden = false
    const half = this.tip.offsetWidth / 2
    const x = Math.min(r.width - half, Math.max(half, e.clientX - r.left))
    this.tip.style.left = `${x}px`
  }

  // Shows the bar for `ms` from now.
  reveal(ms) {
    if (!this.running()) return
    this.shownUntil = Math.max(this.shownUntil, performance.now() + ms)
    this.update()
  }

  // A tap or click outside the bar: with a mouse on the picture it pauses or plays on; a touch
  // shows the bar, or hides it when it shows.
  tap(e) {
    if (!this.running() || this.bar.contains(e.target) || this.help.contains(e.target)) return
    if (e.target !== this.canvas && e.target !== document.body && e.target !== document.documentElement) return
    if (e.pointerType === 'mouse') {
      if (e.button === 0) this.call('kablotz_set_paused', ['number'], [this.status.paused ? 0 : 1])
      this.reveal(kShownMs)
    } else if (this.visible()) {
      this.shownUntil = 0
      this.update()
    } else {
      this.reveal(kTouchShownMs)
    }
  }

  visible() {
    return this.running() && this.status.playing && (this.status.paused || this.dragging !== null ||
      performance.now() < this.shownUntil || this.hovering || !this.help.classList.contains('hidden'))
  }

  key(e) {
    if (!this.running()) return
    if (e.ctrlKey || e.metaKey || e.altKey) return  // the browser's: zoom, reload, history, ...
    let code = namedKeys[e.key]
    if (e.key === 's' || e.key === 'S') code = kF12
    if (code === undefined && e.key.length === 1) code = e.key.charCodeAt(0) & 255
    // F5, F11, F12 and the other keys without a character stay the browser's.
    if (code === undefined) return
    e.preventDefault()
    e.stopPropagation()
    if (e.repeat && toggleKeys.has(e.key)) return
    this.pushKey(code | (e.shiftKey ? 512 : 0))
    if (controlKeys.has(e.key)) this.reveal(kShownMs)
    if (e.key === 'h' || e.key === 'H' || e.key === '?') this.help.classList.toggle('hidden')
  }

  // --- what the bar shows, every animation frame ---------------------------------------------------
  tick() {
    requestAnimationFrame(() => this.tick())
    const phase = this.state.phase
    if (phase !== this.wasPhase) {
      // The show's end: the address names no moment of it any more.
      if (this.wasPhase === 'running') this.setAddress(null)
      this.wasPhase = phase
    }
    this.poll()
    const status = this.status
    if (status.playing && !this.volumeApplied) this.applyRemembered()
    if (status.playing && this.state.frames > 0 && !this.state.firstStatus) this.state.firstStatus = { ...status }
    if (status.playing) {
      const moment = status.paused ? status.seconds : null
      if (moment !== this.addressMoment) this.setAddress(moment)
      this.addressMoment = moment
    }
    if (status.playing && this.volumeApplied && status.volume !== this.storedVolume) {
      this.storedVolume = status.volume
      try {
        localStorage.setItem('kablotz.volume', String(status.volume))
      } catch (e) { /* storage may be off */ }
    }
    this.update()
  }

  // The volume of the visitor's last show (not its mute: a show starts with its sound on).
  applyRemembered() {
    this.volumeApplied = true
    let volume = null
    try {
      volume = localStorage.getItem('kablotz.volume')
    } catch (e) { return }
    if (volume !== null && volume !== '' && Number.isFinite(Number(volume))) {
      this.call('kablotz_set_volume', ['number'], [Number(volume)])
    }
  }

  update() {
    const shown = this.visible()
    this.bar.classList.toggle('shown', shown)
    document.body.classList.toggle('pointer-hidden', this.running() && !shown)
    if (!this.running()) {
      this.help.classList.add('hidden')
      this.leaveFill()
    }
    if (!shown || !this.chapters) return
    const status = this.status
    const now = performance.now()
    if (this.seekingTo && (now > this.seekingTo.until || Math.abs(status.seconds - this.seekingTo.seconds) < 0.5)) this.seekingTo = null
    const seconds = this.dragging !== null ? this.dragging : this.seekingTo ? this.seekingTo.seconds : status.seconds
    const duration = this.chapters.duration
    const f = Math.min(1, Math.max(0, seconds / duration))
    this.done.style.width = `${(f * 100).toFixed(3)}%`
    this.thumb.style.left = `${(f * 100).toFixed(3)}%`
    this.seek.setAttribute('aria-valuenow', seconds.toFixed(1))
    this.seek.setAttribute('aria-valuetext', clockText(seconds))
    const timeText = `${clockText(seconds)} / ${clockText(duration)}`
    if (this.time.textContent !== timeText) this.time.textContent = timeText
    const part = this.chapters.parts[this.dragging !== null ? this.partAt(seconds) : Math.max(0, status.part)]
    if (this.partName.textContent !== part.name) this.partName.textContent = part.name
    if (this.dragging !== null) this.showTip(seconds, { clientX: this.seek.getBoundingClientRect().left + f * this.seek.getBoundingClientRect().width })
    setButton('pause', status.paused ? icons.play : icons.pause, status.paused ? 'Play' : 'Pause', 'Space')
    setButton('mute', status.muted ? icons.muted : icons.sound, status.muted ? 'Sound on' : 'Sound off', 'M')
    if (document.activeElement !== this.volume) this.volume.value = status.muted ? 0 : status.volume
    const full = this.fullscreenOn()
    setButton('fullscreen', full ? icons.leave : icons.fullscreen, full ? 'Leave full screen' : 'Full screen')
  }

  // --- links to a moment -------------------------------------------------------------------------
  // While paused the address names the moment on screen (#t=seconds), to be shared; otherwise
  // it names none.
  setAddress(seconds) {
    const moment = seconds === null ? '' : `#t=${Number(seconds.toFixed(2))}`
    if (seconds === null && !/^#(.*&)?(t|part)=/.test(location.hash)) return
    if (location.hash === moment) return
    try {
      history.replaceState(history.state, '', location.pathname + location.search + moment)
    } catch (e) { /* some browsers limit how often */ }
  }

  // An address changed by hand while the show runs: the show goes to its moment.
  followLink() {
    if (!this.running() || !this.chapters) return
    const fields = new URLSearchParams(location.hash.replace(/^#/, ''))
    let seconds = NaN
    if (fields.get('t')) {
      seconds = linkedSeconds(fields.get('t').trim())
    } else if (fields.get('part')) {
      const part = this.module.ccall('kablotz_find_part', 'number', ['string'], [fields.get('part').trim()])
      if (part >= 0) seconds = this.chapters.parts[part].start
    }
    if (Number.isFinite(seconds)) this.call('kablotz_seek_to', ['number'], [seconds])
  }

  // --- full screen -------------------------------------------------------------------------------
  fullscreenOn() {
    return !!(document.fullscreenElement || document.webkitFullscreenElement) ||
      document.documentElement.classList.contains('filled')
  }

  // The page's full screen; where the browser has none for elements (iPhone Safari) or refuses
  // it, the picture fills the viewport instead.
  toggleFullscreen() {
    const d = document
    const el = d.documentElement
    if (d.fullscreenElement || d.webkitFullscreenElement) {
      const exit = d.exitFullscreen || d.webkitExitFullscreen
      if (typeof exit === 'function') Promise.resolve(exit.call(d)).catch(() => {})
      return
    }
    if (el.classList.contains('filled')) {
      this.leaveFill()
      return
    }
    const request = el.requestFullscreen || el.webkitRequestFullscreen
    if (typeof request !== 'function') {
      this.fill()
      return
    }
    try {
      Promise.resolve(request.call(el)).then(() => { this.state.fullscreen = 'fullscreen' }, () => this.fill())
    } catch (e) {
      this.fill()
    }
  }

  fill() {
    document.documentElement.classList.add('filled')
    this.state.fullscreen = 'viewport'
    window.scrollTo(0, 1)
    this.update()
  }

  leaveFill() {
    if (!document.documentElement.classList.contains('filled')) return
    document.documentElement.classList.remove('filled')
    this.state.fullscreen = null
  }

  // --- screenshot -----------------------------------------------------------------------------------
  // The picture on the canvas (the show's frame enlarged by whole pixels) as a PNG download.
  screenshot() {
    const t = new Date()
    const two = (n) => String(n).padStart(2, '0')
    const name = `kablotz-${t.getFullYear()}${two(t.getMonth() + 1)}${two(t.getDate())}-` +
      `${two(t.getHours())}${two(t.getMinutes())}${two(t.getSeconds())}-${String(t.getMilliseconds()).padStart(3, '0')}.png`
    this.canvas.toBlob((blob) => {
      if (!blob) {
        this.say('The screenshot could not be made.')
        return
      }
      const url = URL.createObjectURL(blob)
      const a = document.createElement('a')
      a.href = url
      a.download = name
      document.body.appendChild(a)
      a.click()
      a.remove()
      setTimeout(() => URL.revokeObjectURL(url), 10000)
      this.state.screenshot = name
      this.say(`Screenshot ${name} saved to your downloads.`)
    }, 'image/png')
  }

  // A line shown for a few seconds.
  say(text) {
    this.saying.textContent = text
    this.saying.classList.add('shown')
    clearTimeout(this.sayTimer)
    this.sayTimer = setTimeout(() => this.saying.classList.remove('shown'), 3000)
  }

  // --- the start panel's notice -----------------------------------------------------------------------
  flashNotice() {
    const notice = document.getElementById('flash-notice')
    if (!notice) return
    const query = new URLSearchParams(location.search)
    const reduced = reducedMotion()
    const text = notice.querySelector('span')
    const link = notice.querySelector('a')
    if (reduced) {
      text.textContent = 'The show contains flashing images. They are softened, as your system asks for reduced motion.'
      link.remove()
    } else if (query.has('soft-flashes')) {
      text.textContent = 'The show contains flashing images. They are softened.'
      const plain = new URLSearchParams(query)
      plain.delete('soft-flashes')
      link.textContent = 'Show them as made'
      link.href = `?${plain}${location.hash}`
    } else {
      const soft = new URLSearchParams(query)
      soft.set('soft-flashes', '')
      link.href = `?${soft.toString().replace('soft-flashes=', 'soft-flashes')}${location.hash}`
    }
  }
}
