// Writes the C++ table of embedded assets: path, content type, decoded size, brotli bytes.
import { brotliCompressSync, constants } from 'node:zlib';

export function compress(bytes) {
  return brotliCompressSync(bytes, {
    params: {
      [constants.BROTLI_PARAM_QUALITY]: 11,
      [constants.BROTLI_PARAM_MODE]: constants.BROTLI_MODE_TEXT,
      [constants.BROTLI_PARAM_SIZE_HINT]: bytes.length,
    },
  });
}

export function cppAssetTable() {
  throw new Error('not yet');
}
