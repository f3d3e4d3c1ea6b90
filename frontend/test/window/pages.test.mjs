// The page column in the real window: the pages of a dropped PDF come in through the page store's
// URI scheme with their text layers, find steps through them, and a wider column asks for
// sharper renderings.
import assert from 'node:assert/strict';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { frontendRoot } from '../support/static-server.mjs';
import { openRealWindow, realWindowSkipReason } from '../support/real-window.mjs';

const skip = realWindowSkipReason() ?? false;
const PDF = path.join(frontendRoot, '../tests/fixtures/article-2col.pdf');
let win;

before(async () => {
  if (!skip) win = await openRealWindow();
});

after(async () => {
  await win?.close();
});

test('a dropped PDF fills the page column; find and sharper images work on it', { skip }, async () => {
  // Every text the progress line shows, from before the drop.
  await win.evaluate(() => {
    const progress = document.getElementById('pageProgress');
    window.__progressSeen = [];
    new MutationObserver(() => {
      window.__progressSeen.push(progress.hidden ? null : progress.textContent);
    }).observe(progress, { attributes: true, childList: true, subtree: true, characterData: true });
    return true;
  });
  await win.openPdf(PDF);
  // Pages away from the view load as the column scrolls to them: it is kept at its end.
  await win.waitFor(() => {
    const column = document.getElementById('pdfPages');
    column.scrollTop = column.scrollHeight;
    const imgs = [...column.querySelectorAll('img.pdf-page')];
    return imgs.length === 5 && imgs.every((img) => img.complete && img.naturalWidth > 0);
  }, { what: 'five loaded pages', timeout: 60_000 });
  const column = await win.evaluate(() => {
    const wraps = [...document.querySelectorAll('#pdfPages .pdf-page-wrap')];
    return {
      ids: wraps.map((w) => w.id),
      sources: wraps.map((w) => /^vtpage:\/\/localhost\/\d+\/\d+\.png$/.test(w.querySelector('img').getAttribute('src'))),
      words: wraps.map((w) => [...w.querySelectorAll('.pdf-text-layer > span')].map((s) => s.textContent).join(' ').split(/\s+/).filter(Boolean).length),
      progress: window.__progressSeen,
    };
  });
  assert.deepEqual(column.ids, ['page-1', 'page-2', 'page-3', 'page-4', 'page-5']);
  assert.deepEqual(column.sources, [true, true, true, true, true]);
  assert.ok(column.words.every((n) => n > 50), `words per page: ${column.words}`);
  assert.equal(column.progress.at(-1), null, 'the line hides at the end');
  const shown = column.progress.filter((text) => text !== null);
  assert.ok(shown.length > 0 && shown.every((text) => /^Rendering page [0-4] of 5…$/.test(text)), JSON.stringify(shown));

  // Find: the count, and Enter steps round to the first hit again.
  await win.evaluate(() => {
    document.getElementById('findToggle').click();
    const input = document.getElementById('findInput');
    input.value = 'Methods';
    input.dispatchEvent(new Event('input', { bubbles: true }));
    return true;
  });
  const count = await win.waitFor(() => /^1 \/ \d+$/.test(document.getElementById('findCount').textContent)
    && document.getElementById('findCount').textContent, { what: 'the find count' });
  const hits = Number(count.split(' / ')[1]);
  const stepped = await win.evaluate((n) => {
    const input = document.getElementById('findInput');
    const seen = [];
    for (let i = 0; i < n; i += 1) {
      input.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true }));
      seen.push(document.getElementById('findCount').textContent);
    }
    return seen;
  }, hits);
  assert.equal(stepped.at(-1), `1 / ${hits}`);
  if (hits > 1) assert.equal(stepped[0], `2 / ${hits}`);

  // A column wider than the base images: 250 ms later the pages near the view take a sized
  // rendering, which loads.
  const base = await win.evaluate(() => {
    const column = document.getElementById('pdfPages');
    column.scrollTop = 0;
    column.style.minWidth = `${Number(document.getElementById('page-1').dataset.px) + 400}px`;
    return Number(document.getElementById('page-1').dataset.px);
  });
  const sized = await win.waitFor(() => {
    const img = document.querySelector('#page-1 img');
    const src = img.getAttribute('src');
    return /\?w=\d+$/.test(src) && img.complete && img.naturalWidth > 0 && [src, img.naturalWidth];
  }, { what: 'a sized rendering of page 1' });
  assert.ok(sized[1] > base, `sized ${sized[1]} px, base ${base} px`);
});
