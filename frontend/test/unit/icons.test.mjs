import assert from 'node:assert/strict';
import { readdir, readFile } from 'node:fs/promises';
import path from 'node:path';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { ICON_NAMES } from '../../src/icon-names.js';
import { icon } from '../../src/icons.js';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');

test('the icon set holds the 85 names once each', () => {
  assert.equal(ICON_NAMES.length, 85);
  assert.equal(new Set(ICON_NAMES).size, 85);
});

test('icon draws an inline SVG with the package path data unchanged', async () => {
  const svg = await readFile(path.join(root, 'node_modules/bootstrap-icons/icons/chevron-down.svg'), 'utf8');
  const inner = svg.slice(svg.indexOf('>') + 1, svg.lastIndexOf('</svg>')).trim();
  assert.match(inner, /fill-rule="evenodd"/);
  assert.equal(String(icon('chevron-down')),
    `<svg class="bi bi-chevron-down" viewBox="0 0 16 16" fill="currentColor" aria-hidden="true">${inner}</svg>`);
  assert.match(String(icon('x', 'tiny "red"')), /^<svg class="bi bi-x tiny &quot;red&quot;" viewBox/);
});

test('an unknown icon name throws, inherited object keys included', () => {
  for (const name of ['nope', 'toString', '__proto__', '']) {
    assert.throws(() => icon(name), { message: `unknown icon: ${name}` });
  }
});

async function sourceFiles(dir) {
  const out = [];
  for (const entry of await readdir(dir, { withFileTypes: true })) {
    const file = path.join(dir, entry.name);
    if (entry.isDirectory()) out.push(...await sourceFiles(file));
    else if (entry.name.endsWith('.js')) out.push(file);
  }
  return out;
}

test('every icon the page and the code name is in the set', async () => {
  const used = new Map();
  const page = await readFile(path.join(root, 'index.html'), 'utf8');
  for (const m of page.matchAll(/data-icon="([^"]*)"/g)) used.set(m[1], 'index.html');
  for (const file of await sourceFiles(path.join(root, 'src'))) {
    const text = await readFile(file, 'utf8');
    for (const m of text.matchAll(/\bicon\(\s*['"`]([^'"`]+)['"`]/g)) used.set(m[1], path.relative(root, file));
  }
  assert.ok(used.size > 20, 'the page names its icons');
  const known = new Set(ICON_NAMES);
  const unknown = [...used].filter(([name]) => !known.has(name)).map(([n, where]) => `${n} (${where})`);
  assert.deepEqual(unknown, []);
});
