import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { createHash } from 'node:crypto';
import { cp, mkdtemp, readdir, readFile, rm, symlink, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');

async function listDist(dir) {
  const top = await readdir(dir);
  const assets = await readdir(path.join(dir, 'assets'));
  return [...top.filter((f) => f !== 'assets'), ...assets.map((f) => `assets/${f}`)].sort();
}

test('dist holds exactly the six files', async () => {
  const files = await listDist(path.join(root, 'dist'));
  const patterns = [
    /^assets\/dpi-[A-Z0-9]{8}\.js$/,
    /^assets\/guidelines-matched-[A-Z0-9]{8}\.js$/,
    /^assets\/index-[A-Z0-9]{8}\.css$/,
    /^assets\/index-[A-Z0-9]{8}\.js$/,
    /^assets\/window-[A-Z0-9]{8}\.js$/,
    /^index\.html$/,
  ];
  assert.equal(files.length, 6, files.join(', '));
  // Content hashes decide the sorted order, so each pattern is matched on its own.
  for (const p of patterns) assert.equal(files.filter((f) => p.test(f)).length, 1, `${p} in ${files.join(', ')}`);
});

test('the head loads the boot script, the main module and the style sheet, in that order', async () => {
  const page = await readFile(path.join(root, 'dist/index.html'), 'utf8');
  const head = page.slice(page.indexOf('<head>'), page.indexOf('</head>'));
  const loads = [...head.matchAll(/<(script|link)\b([^>]*)>/g)].map((m) => `${m[1]}${m[2]}`);
  const files = await listDist(path.join(root, 'dist'));
  const js = files.find((f) => /^assets\/index-.*\.js$/.test(f));
  const css = files.find((f) => /^assets\/index-.*\.css$/.test(f));
  assert.deepEqual(loads, [
    'script',
    `script type="module" crossorigin src="/${js}"`,
    `link rel="stylesheet" href="/${css}"`,
  ]);
  assert.doesNotMatch(page, /https?:\/\/(?!www\.w3\.org)/, 'no remote files');
});

test('modules import each other by their real names', async () => {
  const dist = path.join(root, 'dist');
  const files = new Set(await listDist(dist));
  for (const file of [...files].filter((f) => f.endsWith('.js'))) {
    const text = await readFile(path.join(dist, file), 'utf8');
    for (const m of text.matchAll(/["']\.\/([\w-]+\.js)["']/g)) {
      assert.ok(files.has(`assets/${m[1]}`), `${file} imports ${m[1]}`);
    }
  }
});

test('the policy admits the boot script by the digest of its exact bytes', async () => {
  const page = await readFile(path.join(root, 'dist/index.html'), 'utf8');
  const boot = /<script>([\s\S]*?)<\/script>/.exec(page)[1];
  const digest = `sha256-${createHash('sha256').update(boot, 'utf8').digest('base64')}`;
  const manifest = JSON.parse(await readFile(path.join(root, 'gen/manifest.json'), 'utf8'));
  const entry = manifest.find((a) => a.path === '/index.html');
  assert.deepEqual(entry.inlineScriptDigests, [digest]);
  assert.equal(entry.policy, [
    "default-src 'self'",
    `script-src 'self' '${digest}'`,
    "style-src 'self' 'unsafe-inline'",
    "img-src 'self' data: blob: vtpage:",
    "font-src 'self' data:",
    "connect-src 'self'",
    "object-src 'none'",
    "base-uri 'none'",
    "frame-src 'none'",
    "form-action 'none'",
  ].join('; '));
  assert.deepEqual(manifest.filter((a) => a.policy).map((a) => a.path), ['/index.html']);
});

test('a name changes when its file changes, and only then', async (t) => {
  const copy = await mkdtemp(path.join(tmpdir(), 'vt-frontend-'));
  t.after(() => rm(copy, { recursive: true, force: true }));
  for (const part of ['src', 'tools', 'index.html', 'package.json']) {
    await cp(path.join(root, part), path.join(copy, part), { recursive: true });
  }
  await symlink(path.join(root, 'node_modules'), path.join(copy, 'node_modules'));
  const build = () => promisify(execFile)(process.execPath, [path.join(copy, 'tools/build.mjs')]);

  await build();
  const before = await listDist(path.join(copy, 'dist'));
  const css = path.join(copy, 'src/styles.css');
  await writeFile(css, `${await readFile(css, 'utf8')}\n.changed { color: red; }\n`);
  await build();
  const after = await listDist(path.join(copy, 'dist'));

  const changed = before.filter((f) => !after.includes(f));
  assert.equal(changed.length, 1);
  assert.match(changed[0], /^assets\/index-.*\.css$/);
});
