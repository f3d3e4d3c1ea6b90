// The registry look-ups in the real window: the application analyses the two-column article, its
// twelve references are checked through the back end against the loopback registry stand-in the
// test build installs, and a key saved in Online services lands in the data folder.
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import path from 'node:path';
import { test } from 'node:test';
import { frontendRoot } from '../support/static-server.mjs';
import { realWindowSuite } from '../support/real-window.mjs';

const PDF = path.join(frontendRoot, '../tests/fixtures/article-2col.pdf');
const suite = realWindowSuite();

test('the references of an analysed article are checked, and a saved key is kept on disk', { skip: suite.skip }, async () => {
  const { win } = suite;
  const key = await win.openPdf(PDF);
  await win.analysed(key);
  const face = await win.waitFor(() => {
    const tile = document.querySelector('.count-tile[data-key="references"]');
    if (!tile || !tile.querySelector('.count-badge').hidden || !tile.querySelector('.count-bar')) return false;
    const note = tile.querySelector('.count-note').textContent;
    return / found in Crossref or OpenAlex/.test(note) ? { note, value: tile.querySelector('.count-value').textContent } : false;
  }, { what: 'the References tile’s meter' });
  assert.deepEqual(face, { value: '12', note: '1 of 12 found in Crossref or OpenAlex' });
  const stored = await win.evaluate((k) => {
    const record = JSON.parse(localStorage.getItem('vantorel.referenceRegistry'))[k];
    return { done: record.done, statuses: Object.values(record.results).map((r) => r.status).sort() };
  }, key);
  assert.deepEqual(stored, { done: true, statuses: ['not_found', ...Array(10).fill('not_found'), 'verified'].sort() });

  await win.click('#checksToolsBtn');
  await win.click('.checks-facet[data-facet="Online services"]');
  const card = '#checksPluginList .svc-card[data-service="openalex"]';
  await win.waitFor((sel) => Boolean(document.querySelector(`${sel} .svc-key`)), { args: [card], what: 'the OpenAlex card' });
  await win.evaluate((sel) => {
    document.querySelector(`${sel} .svc-key`).value = ' window-test-key ';
    return true;
  }, card);
  await win.click(`${card} .svc-save`);
  await win.waitFor((sel) => document.querySelector(`${sel} .svc-state`).textContent.includes('Your key'), { args: [card], what: 'the key saved' });
  const file = JSON.parse(await readFile(path.join(win.dataDir, 'api-keys.json'), 'utf8'));
  assert.equal(JSON.stringify(file).includes('window-test-key'), true);
  assert.equal(JSON.stringify(file).includes(' window-test-key '), false, 'the key is trimmed');
});
