// Matched and Statistics guidelines on the built page over the mock core: a user runs each
// check on a randomised trial, watches it find its guidelines and check them section by
// section, then browses the container; a manuscript no guideline fits ends at "None".
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { containerRecords } from '../../src/guideline-catalogue.js';
import CATALOGUE from '../../src/guidelines-matched.js';
import { WORKSPACE_KEY, libraryRecord, libraryStorage, shellPagesSuite } from '../support/shell-page.mjs';

const suite = shellPagesSuite();

const TRIAL_TEXT = [
  'Nurse visits after discharge: a randomised trial',
  'Patients were randomised to nurse visits or usual care.',
  'We report risk differences with 95% confidence intervals.',
  'References',
  '1. Doe J. Follow-up after discharge. Invented Journal 2020;12:1-9.',
].join('\n\n');

async function openRecord(record) {
  const page = await suite.pages.open({ storage: libraryStorage(record) });
  await page.click(`#libRows tr.lib-row[data-key="${record.pdfKey}"]`);
  await page.waitForFunction((key) => window.__vtShell.state.openKey === key, record.pdfKey);
  await page.click('.tab[data-tab="guidelines"]');
  return page;
}

const trialRecord = () => ({
  ...libraryRecord(WORKSPACE_KEY, { title: 'Nurse visits after discharge: a randomised trial' }),
  docText: TRIAL_TEXT,
});

// Runs a check from its dashboard, recording every figure and note its card shows; answers the
// stored result and the card's states in order.
async function runCheck(page, id) {
  const card = `#guidelinesPlugins .gl-card[data-plugin="${id}"]`;
  await page.evaluate((selector) => {
    window.__seen = [];
    const el = document.querySelector(selector);
    new MutationObserver(() => {
      const seen = [el.dataset.state, el.querySelector('.gl-figure').textContent.trim(), el.querySelector('.gl-card-note').textContent].join(' | ');
      if (window.__seen.at(-1) !== seen) window.__seen.push(seen);
    }).observe(el, { subtree: true, childList: true, characterData: true, attributes: true });
  }, card);
  await page.click(card);
  await page.click('#resultsPanel .gl-run');
  const stored = await page.waitForFunction(([key, check]) => {
    const results = JSON.parse(localStorage.getItem('vt_doriv_plugin_results_v1') ?? 'null');
    return results?.[key]?.[check] ?? null;
  }, [WORKSPACE_KEY, id], { timeout: 30000 }).then((h) => h.jsonValue());
  await page.waitForFunction((selector) => !['matching', 'running'].includes(document.querySelector(selector).dataset.state), card);
  return { result: stored.result ?? stored, seen: await page.evaluate(() => window.__seen), card };
}

test('Matched finds the trial guideline, checks it section by section, and the browser lists it first', async () => {
  const page = await openRecord(trialRecord());
  const { result, seen } = await runCheck(page, 'matched-guidelines');
  // The mock's picks after the gates, in the matcher's order: CONSORT loses 20 as a generic guide.
  assert.deepEqual(result.guides.map((g) => [g.id, g.primary]), [['rob2-individual', false], ['consort', true]]);
  assert.equal(result.guides[1].matchReason, 'The manuscript says: “Nurse visits after discharge: a randomised trial”');
  assert.ok(result.guides.flatMap((g) => g.sections).every((s) => Array.isArray(s.items) && s.items.length === s.total));
  assert.equal('progress' in result, false);
  const finding = seen.indexOf('matching | Finding… | The guidelines this study fits');
  const checking = seen.findIndex((line) => /^running \| Checking… \| 0 of \d+ items · /.test(line));
  assert.ok(finding >= 0 && checking > finding, seen.join('\n'));
  assert.match(seen.at(-1), /^done \| \d+ not met \| /);

  // The container: the matched guideline, then the others, each opening its sheet; the search filters.
  await page.click('#resultsClose');
  await page.click('#browseGuidesBtn');
  await page.click('.guides-facet[data-plugin="matched-guidelines"]');
  await page.waitForSelector('#guidesBody .ga-item');
  const listed = () => page.evaluate(() => [...document.querySelectorAll('#guidesBody .ga-head, #guidesBody .ga-item')]
    .filter((el) => !el.hidden).map((el) => (el.classList.contains('ga-head') ? el.textContent : el.querySelector('.ga-name').textContent.trim())));
  const others = containerRecords(CATALOGUE, { statistics: false }).filter((r) => !['consort', 'rob2-individual'].includes(r.id)).map((r) => r.Name);
  assert.deepEqual(await listed(), ['Matched this manuscript (2)', 'RoB 2 Matched', 'CONSORT Matched', `Also in this container (${others.length})`, ...others]);
  assert.deepEqual(await page.$$eval('#guidesBody .ga-item.is-matched .ga-sub', (subs) => subs.map((s) => s.textContent)),
    result.guides.map((g) => g.matchReason));
  await page.fill('#guidesSearch', 'observational epidemiology');
  await page.dispatchEvent('#guidesSearch', 'input');
  assert.deepEqual(await listed(), [`Also in this container (1 of ${others.length})`, 'STROBE']);
  await page.click('#guidesBody .ga-item:not([hidden])');
  await page.waitForSelector('#guidesBody .gv-slider.is-open');
  assert.deepEqual(await page.evaluate(() => [document.querySelector('.gv-name').textContent, document.querySelector('.gv-back span').textContent]),
    ['STROBE', 'Matched guidelines']);
  assert.deepEqual(page.problems ?? [], []);
  await page.close();
});

test('Statistics checks the statistics set; a manuscript no guideline fits reads None', async () => {
  const page = await openRecord(trialRecord());
  const { result } = await runCheck(page, 'statistics-guidelines');
  // The mock also picks AHA and CHAMP, which their gates hold back; the rule pass adds APA.
  assert.deepEqual(result.guides.map((g) => [g.id, g.primary, g.matchReason]), [
    ['sampl', false, 'The manuscript says: “We report risk differences with 95% confidence intervals.”'], ['apa-statistics', false, ''],
  ]);
  await page.close();

  const plain = await openRecord(libraryRecord(WORKSPACE_KEY, { title: 'Notes on a garden' }));
  const none = await runCheck(plain, 'matched-guidelines');
  assert.deepEqual(none.result, { guides: [] });
  assert.deepEqual(await plain.evaluate((card) => [document.querySelector(`${card} .gl-figure`).textContent.trim(),
    document.querySelector(`${card} .gl-card-note`).textContent], none.card), ['None', 'No guideline fits this study']);
  assert.equal(await plain.textContent('#resultsPanel .gl-dash-area .au-verdict'), 'No reporting guideline fits this study');
  await plain.close();
});

test('every catalogue record is listed in its container with its item count, and its sheet has items, background and references', async () => {
  const page = await openRecord(libraryRecord(WORKSPACE_KEY));
  await page.emulateMedia({ reducedMotion: 'reduce' });
  await page.click('#browseGuidesBtn');
  for (const [id, statistics] of [['matched-guidelines', false], ['statistics-guidelines', true]]) {
    await page.click(`.guides-facet[data-plugin="${id}"]`);
    await page.waitForSelector('#guidesBody .ga-item');
    const sheets = await page.evaluate(() => [...document.querySelectorAll('#guidesBody .ga-item')].map((entry) => {
      entry.click();
      const sheet = document.querySelector('#guidesBody .gv-sheet');
      const panel = (tab) => sheet.querySelector(`.gv-panel[data-tab="${tab}"]`);
      const seen = {
        entry: [entry.querySelector('.ga-name').textContent.trim(), entry.querySelector('.ga-count').textContent],
        name: sheet.querySelector('.gv-name').textContent,
        tabs: [...sheet.querySelectorAll('.gv-tab')].map((t) => t.textContent.trim()),
        items: panel('items').querySelectorAll('.gv-item').length,
        background: panel('background').querySelectorAll('.gv-row').length > 0,
        link: panel('references').querySelector('.gv-link')?.getAttribute('href') ?? null,
      };
      sheet.querySelector('.gv-back').click();
      return seen;
    }));
    const records = containerRecords(CATALOGUE, { statistics });
    const count = (r) => r.Checklist.reduce((n, s) => n + s.items.length, 0);
    assert.deepEqual(sheets, records.map((r) => ({
      entry: [r.Name, `${count(r)} items`], name: r.Name, tabs: [`Items ${count(r)}`, 'Background', 'References'],
      items: count(r), background: true, link: r.references?.primary.url ?? null,
    })), id);
  }
  await page.close();
});
