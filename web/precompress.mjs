// Writes NAME.br and NAME.gz beside each named file, for servers that send precompressed
// files (web/serve.mjs does). A twin that would not be smaller than the file is not written.
//   node web/precompress.mjs FILE...
import fs from 'node:fs'
import zlib from 'node:zlib'

for (const file of process.argv.slice(2)) {
  const data = fs.readFileSync(file)
  const twins = [
    ['.br', zlib.brotliCompressSync(data, {
      params: { [zlib.constants.BROTLI_PARAM_QUALITY]: 11, [zlib.constants.BROTLI_PARAM_SIZE_HINT]: data.length },
    })],
    ['.gz', zlib.gzipSync(data, { level: 9 })],
  ]
  for (const [suffix, packed] of twins) {
    if (packed.length < data.length * 0.95) fs.writeFileSync(file + suffix, packed)
    else fs.rmSync(file + suffix, { force: true })
  }
}
