// A static file server for the browser build on 127.0.0.1 (Web Audio's worklets need a secure
// context, which http://127.0.0.1 is and file:// is not).
//   node web/serve.mjs [DIR] [PORT]     PORT 0 picks a free one; the address is printed
//
// It serves regular files inside DIR only, and keeps serving whatever a request holds:
//   400 a path that is not valid percent-encoded UTF-8 or holds a NUL byte
//   404 a file that does not exist, is not a regular file, or lies outside DIR (also through
//       a symbolic link)
//   403 a file it may not read
//   405 any method but GET and HEAD
// Files carry validators (ETag, Last-Modified) and are answered 304 when the browser's copy is
// current. Where `make web` wrote a precompressed twin (NAME.br, NAME.gz) and the browser takes
// that encoding, the twin is sent with Content-Encoding.
import http from 'node:http'
import fs from 'node:fs'
import path from 'node:path'
import { fileURLToPath } from 'node:url'

const types = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.mjs': 'text/javascript',
  '.css': 'text/css', '.wasm': 'application/wasm', '.txt': 'text/plain; charset=utf-8',
  '.ks': 'application/octet-stream', '.png': 'image/png', '.svg': 'image/svg+xml',
  '.ico': 'image/x-icon', '.json': 'application/json', '.webmanifest': 'application/manifest+json',
}

function plain(res, status, text, extra = {}) {
  if (res.headersSent) { res.destroy(); return }
  res.writeHead(status, { 'Content-Type': 'text/plain; charset=utf-8', ...extra })
  res.end(text + '\n')
}

// The request's path as a file below base, or an HTTP status when there is none.
function resolvePath(base, realBase, rawUrl) {
  let pathname
  try {
    pathname = decodeURIComponent(new URL(rawUrl, 'http://127.0.0.1').pathname)
  } catch {
    return { status: 400 }
  }
  if (pathname.includes('\0')) return { status: 400 }
  let file = path.normalize(path.join(base, pathname))
  if (file !== base && !file.startsWith(base + path.sep)) return { status: 404 }
  if (pathname.endsWith('/')) file = path.join(file, 'index.html')
  let real
  try {
    real = fs.realpathSync(file)
  } catch (e) {
    return { status: e.code === 'EACCES' ? 403 : 404 }
  }
  if (real !== realBase && !real.startsWith(realBase + path.sep)) return { status: 404 }
  return { file: real }
}

// The precompressed twin to send for this request, if any: [path, encoding, stat].
function pickEncoding(file, acceptEncoding) {
  const accepted = String(acceptEncoding || '').split(',').map((s) => s.trim().split(';')[0])
  for (const [suffix, encoding] of [['.br', 'br'], ['.gz', 'gzip']]) {
    if (!accepted.includes(encoding)) continue
    try {
      const st = fs.statSync(file + suffix)
      if (st.isFile()) return [file + suffix, encoding, st]
    } catch { /* no twin */ }
  }
  return null
}

function handle(base, realBase, req, res) {
  if (req.method !== 'GET' && req.method !== 'HEAD') {
    plain(res, 405, 'method not allowed', { Allow: 'GET, HEAD' })
    return
  }
  const where = resolvePath(base, realBase, req.url)
  if (where.status) {
    plain(res, where.status, { 400: 'bad request', 403: 'forbidden', 404: 'not found' }[where.status])
    return
  }
  let st
  try {
    st = fs.statSync(where.file)
  } catch (e) {
    plain(res, e.code === 'EACCES' ? 403 : 404, e.code === 'EACCES' ? 'forbidden' : 'not found')
    return
  }
  if (!st.isFile()) { plain(res, 404, 'not found'); return }
  let sendPath = where.file
  let sendStat = st
  const headers = {
    'Content-Type': types[path.extname(where.file)] || 'application/octet-stream',
    'Cache-Control': 'no-cache',
    'Last-Modified': st.mtime.toUTCString(),
    Vary: 'Accept-Encoding',
  }
  const twin = pickEncoding(where.file, req.headers['accept-encoding'])
  if (twin) {
    [sendPath, headers['Content-Encoding'], sendStat] = twin
  }
  // One validator per representation: the compressed twin has its own.
  const etag = `"${sendStat.size.toString(16)}-${Math.floor(sendStat.mtimeMs).toString(16)}` +
    `${headers['Content-Encoding'] ? '-' + headers['Content-Encoding'] : ''}"`
  headers.ETag = etag
  const inm = req.headers['if-none-match']
  const ims = Date.parse(req.headers['if-modified-since'] || '')
  const fresh = inm !== undefined
    ? inm.split(',').map((s) => s.trim().replace(/^W\//, '')).includes(etag) || inm.trim() === '*'
    : !Number.isNaN(ims) && Math.floor(st.mtimeMs / 1000) <= Math.floor(ims / 1000)
  if (fresh) {
    res.writeHead(304, headers)
    res.end()
    return
  }
  let fd
  try {
    fd = fs.openSync(sendPath, 'r')
  } catch (e) {
    plain(res, e.code === 'EACCES' ? 403 : 404, e.code === 'EACCES' ? 'forbidden' : 'not found')
    return
  }
  headers['Content-Length'] = sendStat.size
  res.writeHead(200, headers)
  if (req.method === 'HEAD') {
    fs.closeSync(fd)
    res.end()
    return
  }
  const stream = fs.createReadStream(null, { fd })
  stream.on('error', () => res.destroy())
  stream.pipe(res)
}

export function serve(root, port = 0) {
  const base = path.resolve(root)
  const realBase = fs.realpathSync(base)
  const server = http.createServer((req, res) => {
    try {
      handle(base, realBase, req, res)
    } catch (e) {
      plain(res, 500, 'internal error')
      console.error(`serve: ${req.method} ${req.url}: ${e && e.message}`)
    }
  })
  server.on('clientError', (err, socket) => {
    if (socket.writable) socket.end('HTTP/1.1 400 Bad Request\r\nConnection: close\r\n\r\n')
    else socket.destroy()
  })
  return new Promise((resolve) => server.listen(port, '127.0.0.1', () => resolve(server)))
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const root = process.argv[2] || 'build-web'
  const server = await serve(root, Number(process.argv[3] || 8080))
  console.log(`Kablotz: http://127.0.0.1:${server.address().port}/ (serving ${root}; Ctrl+C stops)`)
}
