// The local server answers hostile requests with the right status and keeps serving after each.
//   node --test web/test-serve.mjs
import { test, before, after } from 'node:test'
import assert from 'node:assert/strict'
import http from 'node:http'
import fs from 'node:fs'
import os from 'node:os'
import path from 'node:path'
import zlib from 'node:zlib'
import { execFileSync } from 'node:child_process'
import { serve } from './serve.mjs'

let dir, outside, server, port

function request(method, rawPath, headers = {}) {
  return new Promise((resolve, reject) => {
    const req = http.request({ host: '127.0.0.1', port, method, path: rawPath, headers }, (res) => {
      const chunks = []
      res.on('data', (c) => chunks.push(c))
      res.on('end', () => resolve({ status: res.statusCode, headers: res.headers, body: Buffer.concat(chunks) }))
    })
    req.on('error', reject)
    req.end()
  })
}

before(async () => {
  dir = fs.mkdtempSync(path.join(os.tmpdir(), 'kablotz-serve-'))
  outside = fs.mkdtempSync(path.join(os.tmpdir(), 'kablotz-outside-'))
  fs.writeFileSync(path.join(dir, 'index.html'), '<p>index</p>')
  fs.writeFileSync(path.join(dir, 'kablotz.js'), 'x'.repeat(5000))
  fs.writeFileSync(path.join(dir, 'kablotz.js.gz'), zlib.gzipSync('x'.repeat(5000)))
  fs.writeFileSync(path.join(dir, 'kablotz.js.br'), zlib.brotliCompressSync('x'.repeat(5000)))
  fs.mkdirSync(path.join(dir, 'sub'))
  fs.writeFileSync(path.join(dir, 'sub', 'inner.txt'), 'inner')
  fs.writeFileSync(path.join(outside, 'secret.txt'), 'secret')
  fs.symlinkSync(path.join(outside, 'secret.txt'), path.join(dir, 'escape.txt'))
  fs.symlinkSync(outside, path.join(dir, 'escape-dir'))
  fs.symlinkSync(path.join(dir, 'sub', 'inner.txt'), path.join(dir, 'inside-link.txt'))
  fs.writeFileSync(path.join(dir, 'locked.txt'), 'locked')
  fs.chmodSync(path.join(dir, 'locked.txt'), 0)
  execFileSync('mkfifo', [path.join(dir, 'fifo')])
  server = await serve(dir, 0)
  port = server.address().port
})

after(() => {
  server.close()
  fs.rmSync(dir, { recursive: true, force: true })
  fs.rmSync(outside, { recursive: true, force: true })
})

test('hostile requests get their status and the server keeps serving', async () => {
  const cases = [
    ['GET', '/%E0%A4%A', 400],          // not UTF-8
    ['GET', '/%00', 400],               // NUL byte
    ['GET', '/index.html%00.png', 400],
    ['GET', '/../../etc/passwd', 404],
    ['GET', '/%2e%2e/%2e%2e/etc/passwd', 404],
    ['GET', '/escape.txt', 404],        // a link out of the folder
    ['GET', '/escape-dir/secret.txt', 404],
    ['GET', '/missing.js', 404],
    ['GET', '/sub', 404],               // a directory is no file
    ['GET', '/fifo', 404],              // nor is a pipe: never opened, so nothing blocks
    ['POST', '/index.html', 405],
    ['PUT', '/index.html', 405],
    ['DELETE', '/index.html', 405],
    ['GET', '/inside-link.txt', 200],   // a link that stays inside is fine
    ['GET', '/sub/inner.txt', 200],
  ]
  for (const [method, p, status] of cases) {
    const r = await request(method, p)
    assert.equal(r.status, status, `${method} ${p}`)
    if (status === 405) assert.equal(r.headers.allow, 'GET, HEAD')
    assert.ok(!r.body.includes('secret'), `${method} ${p} leaked a file from outside`)
    const alive = await request('GET', '/')
    assert.equal(alive.status, 200, `still serving after ${method} ${p}`)
    assert.equal(alive.body.toString(), '<p>index</p>')
  }
})

test('an unreadable file is forbidden', async (t) => {
  let readable = true
  try { fs.accessSync(path.join(dir, 'locked.txt'), fs.constants.R_OK) } catch { readable = false }
  if (readable) { t.skip('this user reads every file (root)'); return }
  assert.equal((await request('GET', '/locked.txt')).status, 403)
  assert.equal((await request('GET', '/')).status, 200)
})

test('HEAD sends the headers only', async () => {
  const r = await request('HEAD', '/kablotz.js')
  assert.equal(r.status, 200)
  assert.equal(r.headers['content-length'], '5000')
  assert.equal(r.body.length, 0)
})

test('precompressed twins are sent to browsers that take them', async () => {
  const table = [
    ['br, gzip', 'br', (b) => zlib.brotliDecompressSync(b)],
    ['gzip', 'gzip', (b) => zlib.gunzipSync(b)],
    ['', undefined, (b) => b],
  ]
  for (const [accept, encoding, decode] of table) {
    const r = await request('GET', '/kablotz.js', accept ? { 'Accept-Encoding': accept } : {})
    assert.equal(r.status, 200)
    assert.equal(r.headers['content-encoding'], encoding, `Accept-Encoding: ${accept}`)
    assert.equal(r.headers['content-type'], 'text/javascript')
    assert.equal(decode(r.body).toString(), 'x'.repeat(5000))
  }
})

test('validators answer 304 for a current copy and 200 for a stale one', async () => {
  const first = await request('GET', '/kablotz.js', { 'Accept-Encoding': 'gzip' })
  assert.ok(first.headers.etag)
  assert.ok(first.headers['last-modified'])
  const again = await request('GET', '/kablotz.js', { 'Accept-Encoding': 'gzip', 'If-None-Match': first.headers.etag })
  assert.equal(again.status, 304)
  assert.equal(again.body.length, 0)
  // The plain file's tag is not the compressed twin's.
  const plainCopy = await request('GET', '/kablotz.js', { 'If-None-Match': first.headers.etag })
  assert.equal(plainCopy.status, 200)
  const since = await request('GET', '/index.html', { 'If-Modified-Since': first.headers['last-modified'] })
  assert.equal(since.status, 304)
  const stale = await request('GET', '/index.html', { 'If-Modified-Since': new Date(0).toUTCString() })
  assert.equal(stale.status, 200)
})
