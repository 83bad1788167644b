// A static file server for the browser build on 127.0.0.1 (Web Audio's worklets need a secure
// context, which http://127.0.0.1 is and file:// is not).
//   node web/serve.mjs [DIR] [PORT]     PORT 0 picks a free one; the address is printed
import http from 'node:http'
import fs from 'node:fs'
import path from 'node:path'
import { fileURLToPath } from 'node:url'

const types = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.mjs': 'text/javascript',
  '.css': 'text/css', '.wasm': 'application/wasm', '.txt': 'text/plain; charset=utf-8',
  '.ks': 'application/octet-stream', '.png': 'image/png',
}

export function serve(root, port = 0) {
  const base = path.resolve(root)
  const server = http.createServer((req, res) => {
    const url = new URL(req.url, 'http://127.0.0.1')
    let file = path.normalize(path.join(base, decodeURIComponent(url.pathname)))
    if (file !== base && !file.startsWith(base + path.sep)) { res.writeHead(403).end(); return }
    if (file.endsWith(path.sep)) file = path.join(file, 'index.html')
    fs.stat(file, (err, st) => {
      if (err || !st.isFile()) { res.writeHead(404, { 'Content-Type': 'text/plain' }).end('not found'); return }
      res.writeHead(200, {
        'Content-Type': types[path.extname(file)] || 'application/octet-stream',
        'Content-Length': st.size, 'Cache-Control': 'no-cache',
      })
      fs.createReadStream(file).pipe(res)
    })
  })
  return new Promise((resolve) => server.listen(port, '127.0.0.1', () => resolve(server)))
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const root = process.argv[2] || 'build-web'
  const server = await serve(root, Number(process.argv[3] || 8080))
  console.log(`Kablotz: http://127.0.0.1:${server.address().port}/ (serving ${root}; Ctrl+C stops)`)
}
