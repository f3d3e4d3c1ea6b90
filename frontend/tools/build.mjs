// Builds the front end into dist/: the boot page with its inline boot script, the main module,
// the style sheet and the three modules loaded on demand. Also writes gen/manifest.json (content
// types and the page's policy) and, with --cpp FILE, the C++ table of embedded assets and the
// window's bridge script.
//
//   node tools/build.mjs [--cpp FILE]
import * as esbuild from 'esbuild';
import { mkdir, readFile, rm, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { ICON_NAMES } from '../src/icon-names.js';
import { cppAssetTable } from './asset-table.mjs';
import { iconPathsModule } from './icons.mjs';
import { noticesModule, noticesText } from './notices.mjs';
import { contentSecurityPolicy, scriptDigest } from './policy.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const dist = path.join(root, 'dist');
const gen = path.join(root, 'gen');

// Output name (without hash) of each bundle entry; nothing else may come out of the bundler.
const ENTRIES = [
  { in: 'src/main.js', out: 'index' },
  { in: 'src/styles.css', out: 'index' },
  { in: 'src/guidelines-matched.js', out: 'guidelines-matched' },
  { in: 'src/window.js', out: 'window' },
  { in: 'src/dpi.js', out: 'dpi' },
];

const CONTENT_TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
};

function fail(message) {
  throw new Error(`frontend build: ${message}`);
}

async function writeIconTable() {
  const source = await iconPathsModule(ICON_NAMES, path.join(root, 'node_modules/bootstrap-icons/icons'));
  await mkdir(gen, { recursive: true });
  await writeFile(path.join(gen, 'icon-paths.js'), source);
  await writeFile(path.join(gen, 'notices.js'), noticesModule(noticesText(root)));
}

// Day.js comes as CommonJS, whose bundler helpers would split into a chunk of their own: the
// bundle takes its ES module build instead, file for file.
const dayjsModules = {
  name: 'dayjs-esm',
  setup(build) {
    build.onResolve({ filter: /^dayjs(\/plugin\/\w+\.js)?$/ }, (args) => ({
      path: path.join(root, 'node_modules/dayjs/esm', args.path === 'dayjs' ? 'index.js' : args.path.slice('dayjs/'.length).replace(/\.js$/, '/index.js')),
    }));
  },
};

async function bundle() {
  const result = await esbuild.build({
    plugins: [dayjsModules],
    absWorkingDir: root,
    entryPoints: ENTRIES,
    entryNames: 'assets/[name]-[hash]',
    chunkNames: 'assets/[name]-[hash]',
    outdir: dist,
    bundle: true,
    splitting: true,
    format: 'esm',
    minify: true,
    target: ['es2022'],
    legalComments: 'none',
    write: false,
    logLevel: 'silent',
  });
  const files = result.outputFiles.map((f) => ({ path: `/${path.relative(dist, f.path)}`, bytes: f.contents }));
  const wanted = ENTRIES.map((e) => `${e.out}${path.extname(e.in)}`);
  const unexpected = files.filter((f) => !wanted.includes(f.path.replace(/^\/assets\/(.*)-[A-Z0-9]+(\.\w+)$/, '$1$2')));
  if (unexpected.length || files.length !== wanted.length) {
    fail(`the bundler made ${files.map((f) => f.path).join(', ')}; modules shared between entries must not split into chunks`);
  }
  return files;
}

// The shell injects the bridge as a user script; it is embedded as text, not served.
async function bridgeScript() {
  const source = await readFile(path.join(root, 'src/bridge.js'), 'utf8');
  const { code } = await esbuild.transform(source, { minify: true, target: 'es2022', legalComments: 'none' });
  return code.trim();
}

async function bootScript() {
  const source = await readFile(path.join(root, 'src/boot.js'), 'utf8');
  const { code } = await esbuild.transform(source, { minify: true, target: 'es2017', legalComments: 'none' });
  const text = code.trim();
  if (text.includes('</script')) fail('the boot script must not contain a closing script tag');
  return text;
}

function fill(template, marker, value) {
  const parts = template.split(marker);
  if (parts.length !== 2) fail(`index.html must hold ${marker} exactly once`);
  return parts[0] + value + parts[1];
}

function bootPage(template, boot, files) {
  const main = files.find((f) => /^\/assets\/index-\w+\.js$/.test(f.path));
  const css = files.find((f) => /^\/assets\/index-\w+\.css$/.test(f.path));
  let page = fill(template, '%BOOT_SCRIPT%', boot);
  page = fill(page, '%MAIN_JS%', main.path);
  page = fill(page, '%MAIN_CSS%', css.path);
  return page;
}

async function main() {
  const args = process.argv.slice(2);
  const cppAt = args.indexOf('--cpp');
  const cppOut = cppAt >= 0 ? args[cppAt + 1] : null;
  if (cppAt >= 0 && !cppOut) fail('--cpp needs a file name');

  await writeIconTable();
  const files = await bundle();
  const boot = await bootScript();
  const digests = [scriptDigest(boot)];
  const template = await readFile(path.join(root, 'index.html'), 'utf8');
  const page = { path: '/index.html', bytes: Buffer.from(bootPage(template, boot, files), 'utf8') };
  const assets = [page, ...files].map((f) => ({
    ...f,
    contentType: CONTENT_TYPES[path.extname(f.path)],
    policy: f === page ? contentSecurityPolicy(digests) : null,
    inlineScriptDigests: f === page ? digests : [],
  }));

  await rm(dist, { recursive: true, force: true });
  for (const a of assets) {
    const file = path.join(dist, a.path);
    await mkdir(path.dirname(file), { recursive: true });
    await writeFile(file, a.bytes);
  }
  const manifest = assets.map(({ bytes, ...rest }) => rest);
  await writeFile(path.join(gen, 'manifest.json'), `${JSON.stringify(manifest, null, 2)}\n`);
  if (cppOut) {
    await mkdir(path.dirname(path.resolve(cppOut)), { recursive: true });
    await writeFile(cppOut, cppAssetTable(assets, await bridgeScript()));
  }
}

main().catch((error) => {
  console.error(error.message);
  process.exit(1);
});
