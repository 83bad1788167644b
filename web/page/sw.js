// Keeps the show's files for visits without a network. Every request goes to the network
// first (the server answers 304 when the copy is current) and falls back to the kept copy.
const CACHE = 'kablotz-v2'
const FILES = [
  './', 'index.html', 'kablotz.css', 'kablotz-page.js', 'kablotz.js', 'kablotz.wasm',
  'Kablotz.ks', 'favicon.png', 'NOTICES.txt', 'kablotz-worklet.js', 'controls.js',
  'chiptune3/libopenmpt.worklet.js',
]

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE).then((c) => c.addAll(FILES)).then(() => self.skipWaiting()))
})

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((keys) => Promise.all(keys.filter((k) => k !== CACHE).map((k) => caches.delete(k))))
    .then(() => self.clients.claim()))
})

self.addEventListener('fetch', (event) => {
  const request = event.request
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return
  event.respondWith((async () => {
    const cache = await caches.open(CACHE)
    try {
      const response = await fetch(request)
      if (response.ok && request.headers.get('range') === null) cache.put(request, response.clone())
      return response
    } catch (e) {
      const kept = await cache.match(request, { ignoreSearch: true })
      if (kept) return kept
      throw e
    }
  })())
})
