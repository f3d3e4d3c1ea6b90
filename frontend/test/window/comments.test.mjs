// Comments in the real window: a selection made by a page script over a page's text layer shows
// the toolbar, whose Bookmark puts the passage in Comment; the notepad's text is still there
// after the application starts again.
import assert from 'node:assert/strict';
import path from 'node:path';
import { test } from 'node:test';
import { frontendRoot } from '../support/static-server.mjs';
import { realWindowSuite } from '../support/real-window.mjs';

const PDF = path.join(frontendRoot, '../tests/fixtures/short-text.pdf');
const suite = realWindowSuite();

test('a selection over the text layer is bookmarked into Comment; the notepad survives a restart', { skip: suite.skip }, async () => {
  const { win } = suite;
  const key = await win.openPdf(PDF);
  await win.analysed(key);
  await win.evaluate(() => {
    if (window.__vtShell.state.view !== 'pdf') document.getElementById('formatBtn').click();
    return true;
  });
  await win.waitFor(() => document.querySelector('#page-1 .pdf-text-layer span') !== null, { what: 'the first page\'s text layer' });
  // WebDriver cannot drag-select reliably here: the page selects the first span's words itself.
  const quote = await win.evaluate(() => {
    const span = [...document.querySelectorAll('#page-1 .pdf-text-layer span')].find((s) => s.textContent.trim().length >= 3);
    const range = document.createRange();
    range.selectNodeContents(span);
    getSelection().removeAllRanges();
    getSelection().addRange(range);
    span.dispatchEvent(new MouseEvent('mouseup', { bubbles: true }));
    return getSelection().toString().replace(/\s+/g, ' ').trim();
  });
  await win.waitFor(() => !document.querySelector('.bm-float').hidden, { what: 'the toolbar over the selection' });
  await win.click('.bm-float-keep');
  const shown = await win.waitFor(() => (document.querySelector('.tab-panel.active')?.dataset.panel === 'comment'
    ? document.querySelector('#bmList .bm-quote')?.textContent ?? null : null), { what: 'the bookmark card in Comment' });
  assert.equal(shown, `“${quote}”`);

  await win.click('#cmtTab-notes');
  await win.evaluate(() => {
    const pad = document.getElementById('notepad');
    pad.value = 'Kept across a restart.';
    pad.dispatchEvent(new Event('input', { bubbles: true }));
    return true;
  });
  await win.waitFor(() => document.getElementById('notepadStatus').textContent.trim() === 'Saved', { what: 'the note to be saved' });
  await win.restart();
  await win.click(`#libRows tr.lib-row[data-key="${key}"] td:nth-child(3)`);
  await win.waitFor((k) => window.__vtShell.state.openKey === k, { args: [key], what: 'the manuscript to open' });
  assert.equal(await win.evaluate(() => document.getElementById('notepad').value), 'Kept across a restart.');
  assert.equal(await win.evaluate(() => document.querySelectorAll('#bmList .bm-card').length), 1);
});
