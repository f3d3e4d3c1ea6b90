// Essential guidelines on the built page over the mock core: a user opens Guidelines, runs the
// check, and watches it go through the 13 EASE sections to a stored result.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { normalise } from '../../src/text-tools.js';
import { WORKSPACE_KEY, libraryRecord, libraryStorage, shellPagesSuite } from '../support/shell-page.mjs';

const suite = shellPagesSuite();

const ARTICLE = {
  abstractParagraphs: ['An abstract.'],
  sections: [
    { head: 'Introduction', paragraphs: ['Evening light delays the body clock of adolescents in ordinary homes.'] },
    { head: 'Methods', paragraphs: ['Forty-two students wore light sensors for two school weeks each.', 'Saliva was sampled every hour from seven in the evening.'] },
    { head: 'Results', paragraphs: ['Melatonin onset came later after bright evenings than after dim ones.'] },
  ],
};

test('Essential goes through its 13 sections and stores three guides of 47 items', async () => {
  const record = libraryRecord(WORKSPACE_KEY, { title: 'Evening light and melatonin onset', article: ARTICLE });
  const page = await suite.pages.open({ storage: libraryStorage(record) });
  await page.click(`#libRows tr.lib-row[data-key="${WORKSPACE_KEY}"]`);
  await page.waitForFunction((key) => window.__vtShell.state.openKey === key, WORKSPACE_KEY);
  await page.click('.tab[data-tab="guidelines"]');
  // Every figure, ring and note the card shows while the check runs.
  const card = '#guidelinesPlugins .gl-card[data-plugin="essential-guidelines"]';
  await page.evaluate((selector) => {
    window.__seen = [];
    const el = document.querySelector(selector);
    new MutationObserver(() => {
      const seen = [el.dataset.state, el.querySelector('.gl-ring-num').textContent, el.querySelector('.gl-card-note').textContent].join(' | ');
      if (window.__seen.at(-1) !== seen) window.__seen.push(seen);
    }).observe(el, { subtree: true, childList: true, characterData: true, attributes: true });
  }, card);
  await page.click(card);
  await page.click('#resultsPanel .gl-run');

  const stored = await page.waitForFunction((key) => {
    const results = JSON.parse(localStorage.getItem('vt_doriv_plugin_results_v1') ?? 'null');
    return results?.[key]?.['essential-guidelines'] ?? null;
  }, WORKSPACE_KEY, { timeout: 30000 }).then((h) => h.jsonValue());
  const result = stored.result ?? stored;
  const sections = result.guides.flatMap((g) => g.sections);
  assert.deepEqual([result.guides.length, sections.length, sections.flatMap((s) => s.items).length], [3, 13, 47]);
  assert.equal('progress' in result, false);

  // Evidence stands in the manuscript the check was given, or is empty.
  const manuscript = normalise([record.title, ...ARTICLE.sections.flatMap((s) => s.paragraphs)].join(' '));
  for (const item of sections.flatMap((s) => s.items)) {
    assert.ok(item.evidence === '' || manuscript.includes(normalise(item.evidence)), `${item.item_id}: ${item.evidence}`);
  }
  const unmet = sections.flatMap((s) => s.items).filter((i) => i.status === 'no').length;
  assert.ok(unmet > 0);

  const seen = await page.evaluate(() => window.__seen);
  const running = seen.filter((line) => line.startsWith('running | '));
  assert.match(running[0], /^running \| 0% \| 0 of 47 items · about \d+ minutes? left$/, seen.join('\n'));
  assert.ok(running.some((line) => /^running \| \d+% \| 3 of 47 items · /.test(line)), seen.join('\n'));
  assert.equal(seen.at(-1).split(' | ').slice(0, 2).join(' | '), 'done | 47');
  assert.equal(await page.textContent(`${card} .gl-figure`), `${unmet} not met`);
  assert.deepEqual(page.problems ?? [], []);
  await page.close();
});
