// Routes for a page that loads the built style sheet and a bundled entry module (by default the
// shared helpers, as window.vt).
import * as esbuild from 'esbuild';
import { readdir } from 'node:fs/promises';
import path from 'node:path';
import { frontendRoot } from './static-server.mjs';

export async function harnessRoutes(bodyMarkup, entry = 'test/browser/harness.js') {
  const css = (await readdir(path.join(frontendRoot, 'dist/assets'))).find((f) => /^index-\w+\.css$/.test(f));
  const built = await esbuild.build({
    entryPoints: [path.join(frontendRoot, entry)],
    bundle: true,
    format: 'esm',
    write: false,
  });
  return {
    '/harness.html': () => ({
      body: `<!doctype html><html lang="en"><head><meta charset="utf-8">
<link rel="stylesheet" href="/assets/${css}"><script type="module" src="/harness.js"></script></head>
<body><div>${bodyMarkup}</div></body></html>`,
    }),
    '/harness.js': () => ({ body: built.outputFiles[0].contents }),
  };
}
