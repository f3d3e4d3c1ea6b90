// The count tiles in the real window: a two-column article analysed by the application shows its
// counts, the review summary, and a figure's mention that jumps to its place on the page.
import assert from 'node:assert/strict';
import path from 'node:path';
import { test } from 'node:test';
import { frontendRoot } from '../support/static-server.mjs';
import { realWindowSuite } from '../support/real-window.mjs';

const PDF = path.join(frontendRoot, '../tests/fixtures/article-2col.pdf');
const MENTION = 'homes and changed little in the control homes (Figure 1).';
const suite = realWindowSuite();

// The panel takes clicks where it is drawn: its motion is waited out first.
const still = () => suite.win.waitFor(() => document.getElementById('resultsPanel').getAnimations({ subtree: true })
  .every((a) => a.effect.getTiming().iterations === Infinity), { what: 'the results panel to stand still' });

test('an analysed article shows its count tiles, the summary, and a figure mention on its page', { skip: suite.skip }, async () => {
  const { win } = suite;
  const key = await win.openPdf(PDF);
  await win.analysed(key);
  const seen = await win.waitFor(() => {
    const summary = document.getElementById('reviewSummary');
    // Settled: the summary counts the pages read, and no tile job (keyword suggestions) still runs.
    if (summary.hidden || !/pages read/.test(summary.textContent)) return false;
    if (document.querySelector('#counts .count-badge:not([hidden]) .chat-spinner')) return false;
    return {
      tiles: [...document.querySelectorAll('#counts .count-tile')].map((tile) => [tile.dataset.key,
        tile.querySelector('.count-value').textContent, tile.querySelector('.count-badge').hidden ? '' : tile.querySelector('.count-badge').textContent]),
      abstractTip: document.querySelector('.count-tile[data-key="abstract"] .count-badge').dataset.tip,
      abstractClass: document.querySelector('.count-tile[data-key="abstract"]').className,
      keywordsReason: document.querySelector('.count-tile[data-key="keywords"]').dataset.reason,
      title: summary.querySelector('.rs-title').textContent,
      pages: summary.querySelector('.rs-pages')?.textContent,
      clear: summary.classList.contains('is-clear'),
      bodyWords: window.__vtShell.library.getRecord(window.__vtShell.state.openKey).counts.bodyWords,
    };
  }, { what: 'the settled summary' });
  const byKey = Object.fromEntries(seen.tiles.map(([k, value, badge]) => [k, [value, badge]]));
  assert.deepEqual(seen.tiles.map(([k]) => k), ['authors', 'affiliations', 'abstract', 'body', 'references', 'keywords', 'tables', 'figures']);
  assert.deepEqual([byKey.abstract, byKey.body, byKey.references, byKey.keywords, byKey.tables, byKey.figures],
    [['194', 'check'], [seen.bodyWords.toLocaleString('en-US'), ''], ['12', ''], ['—', /\.not-read$/.test(seen.keywordsReason) ? 'not read' : 'not found'], ['1', ''], ['1', '']],
    JSON.stringify(seen));
  assert.match(seen.keywordsReason, /^keywords\./);
  assert.ok(seen.bodyWords > 1900 && seen.bodyWords < 2100, `the main text counts ${seen.bodyWords} words`);
  assert.match(seen.abstractClass, /needs-review/);
  assert.ok(seen.abstractTip.length > 0, 'the state’s note is the badge’s tooltip');
  // The funding line's "(grant NF-2041)" reads as a citation that names no reference entry.
  assert.deepEqual([seen.title, seen.pages, seen.clear], ['1 thing to review', '5 of 5 pages read', false]);

  await win.click('#counts .count-tile[data-key="figures"]');
  await still();
  await win.click('#resultsBody .au-sec[data-area="mentions"]');
  await still();
  await win.click('#resultsBody .pick-item[data-outcome="mentioned"]');
  await still();
  await win.waitFor((text) => [...document.querySelectorAll('#resultsBody .usage-jump--text')].some((b) => b.textContent.includes(text)),
    { args: [MENTION], what: 'the mention of Figure 1' });
  await win.evaluate((text) => {
    [...document.querySelectorAll('#resultsBody .usage-jump--text')].find((b) => b.textContent.includes(text)).click();
    return true;
  }, MENTION);
  await win.waitFor(() => document.querySelector('#page-3 .jump-box') !== null, { what: 'a jump box on page 3' });
});
