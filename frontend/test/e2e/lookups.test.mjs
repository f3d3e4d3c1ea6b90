// The registry look-ups on the built page over the mock core: the automatic start after a run,
// the References tile and pane, the Online services pane and the allowance note.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import {
  dropFiles, libraryStorage, openFromLibrary, pdfFile, shellPagesSuite,
} from '../support/shell-page.mjs';

const suite = shellPagesSuite();
const wait = (page, fn, arg) => page.waitForFunction(fn, arg, { timeout: 20000 });
const KEY = 'twenty.pdf:2020';

// A cross-check of twenty references: 3, 9 and 15 never cited, one citation tied to no entry.
function twentyRecord() {
  const mention = (snippet) => ({ snippet, page: 2, l: 0.1, t: 0.5, w: 0.8, h: 0.02 });
  const references = Array.from({ length: 20 }, (_, i) => {
    const n = i + 1;
    const cited = [3, 9, 15].includes(n) ? 0 : 1;
    return {
      number: n, authors: `Brook${n} A, Vale B`, title: `Study of evening light number ${n}`, detail: `Light Health. ${2000 + n};${n}:1-9`,
      printed: `${n}. Brook${n} A, Vale B. Study of evening light number ${n}. Light Health. ${2000 + n};${n}:1-9.`,
      cited, mentions: cited ? [mention(`as shown before [${n}]`)] : [], bib: { snippet: `Brook${n} A, Vale B.`, page: 3, l: 0.1, t: 0.1, w: 0.8, h: 0.02 },
    };
  });
  return {
    pdfKey: KEY, name: 'twenty.pdf', size: 2020, analyzedAt: 1_700_000_000_000, title: 'Twenty references',
    sections: [{ label: 'Introduction', page: 1, level: 1 }],
    counts: {
      title: 'Twenty references', abstractWords: 100, bodyWords: 2000, references: 20, displayItems: 0, tables: 0, figures: 0, authors: 2,
      authorsPending: false, pagesRead: 3, pagesTotal: 3, abstractText: 'Abstract.', bodyText: 'Body.', tiles: {},
    },
    crosscheck: {
      references: { available: true, references, uncited: [3, 9, 15], citationsWithoutMatch: 1, unmatchedCitations: [mention('as others found [31]')] },
      authors: { available: true, verified: true, authors: [{ name: 'Aldana R', affiliations: [] }, { name: 'Ruth Mason', affiliations: [] }], affiliations: [] },
      figures: {}, tables: {}, invariants: [],
    },
    article: { abstractParagraphs: ['Abstract.'], sections: [] },
    docText: 'Twenty references\n\nAbstract.',
  };
}

const tile = (page, key) => page.evaluate((k) => {
  const t = document.querySelector(`.count-tile[data-key="${k}"]`);
  return { note: t.querySelector('.count-note').textContent, badge: t.querySelector('.count-badge').hidden ? '' : t.querySelector('.count-badge').textContent, issues: t.dataset.issues ?? null };
}, key);

// Every badge text the References tile shows, in order.
function watchBadges() {
  window.__badges = [];
  document.addEventListener('DOMContentLoaded', () => new MutationObserver(() => {
    const badge = document.querySelector('.count-tile[data-key="references"] .count-badge');
    const text = badge && !badge.hidden ? badge.textContent : '';
    if (text && window.__badges.at(-1) !== text) window.__badges.push(text);
  }).observe(document.body, { subtree: true, childList: true, characterData: true, attributes: true }));
}

async function openTwenty({ query = '', before = null } = {}) {
  const page = await suite.pages.open({ storage: libraryStorage(twentyRecord()), query, init: watchBadges });
  await page.emulateMedia({ reducedMotion: 'reduce' });
  if (before) await page.evaluate(before);
  await openFromLibrary(page, KEY);
  await wait(page, () => {
    const t = document.querySelector('.count-tile[data-key="references"]');
    return t && t.querySelector('.count-badge').hidden && / of \d+ found in Crossref or OpenAlex/.test(t.querySelector('.count-note').textContent);
  });
  return page;
}

const openArea = async (page, area) => {
  await page.click(`#resultsBody .ref-area[data-area="${area}"]`);
  await wait(page, () => document.getElementById('resultsBack').hidden === false);
};
const back = async (page) => {
  await page.click('#resultsBack');
  await wait(page, () => document.getElementById('resultsTitle').textContent.startsWith('References'));
};

test('a dropped PDF: the look-ups start by themselves once, and the References tile counts up to its meter', async () => {
  const page = await suite.pages.open({ init: watchBadges });
  await page.emulateMedia({ reducedMotion: 'reduce' });
  await page.evaluate(() => {
    const { core } = window.__vtShell;
    window.__sent = { authors: 0, affiliations: 0, references: 0 };
    for (const [method, what] of [['lookupAuthors', 'authors'], ['lookupAffiliations', 'affiliations'], ['checkReference', 'references']]) {
      const real = core[method];
      core[method] = (...args) => {
        window.__sent[what] += 1;
        return real(...args);
      };
    }
  });
  await dropFiles(page, [pdfFile('sample.pdf')]);
  await wait(page, () => /of 8 found in Crossref or OpenAlex/.test(document.querySelector('.count-tile[data-key="references"] .count-note')?.textContent ?? ''));
  assert.deepEqual(await page.evaluate(() => window.__badges), Array.from({ length: 9 }, (_, i) => `checking ${i}/8`));
  await wait(page, () => window.__vtShell.views.host && !document.querySelector('.count-tile[data-key="authors"] .count-spin'));
  await wait(page, () => localStorage.getItem('vantorel.authorRegistry') && localStorage.getItem('vantorel.affiliationRegistry'));
  assert.deepEqual(await page.evaluate(() => window.__sent), { authors: 1, affiliations: 1, references: 8 });
  const stored = await page.evaluate(() => JSON.parse(localStorage.getItem('vantorel.referenceRegistry'))['sample.pdf:9']);
  assert.deepEqual([stored.version, stored.done, Object.keys(stored.results).length], [3, true, 8]);
  // Drawing the counts again starts nothing more.
  await page.evaluate(() => window.__vtShell.views.results.refreshCounts());
  await page.waitForTimeout(200);
  assert.deepEqual(await page.evaluate(() => window.__sent), { authors: 1, affiliations: 1, references: 8 });
  await page.close();
});

test('the References pane: its areas, the text and registry views, the cards and the patterns', async () => {
  const page = await openTwenty();
  const face = await tile(page, 'references');
  assert.match(face.note, /^\d+ of 20 found in Crossref or OpenAlex( · 1 retracted)?$/);
  assert.equal(face.issues, '3');
  await page.click('.count-tile[data-key="references"]');
  await wait(page, () => document.querySelectorAll('#resultsBody .ref-area').length === 3);
  const areas = await page.evaluate(() => [...document.querySelectorAll('#resultsBody .ref-area')].map((a) => [a.dataset.area, a.querySelector('.au-sec-label').textContent, a.querySelector('.au-verdict').className, a.querySelector('.au-verdict span').textContent]));
  assert.deepEqual(areas[0], ['citations', 'References in the text', 'au-verdict is-bad', '3 references uncited · 1 citation missing from the list']);
  assert.deepEqual(areas.map((a) => a[1]), ['References in the text', 'References in Crossref & OpenAlex', 'Patterns']);

  await openArea(page, 'citations');
  const text = await page.evaluate(() => ({
    filter: document.querySelector('#resultsBody .of-filter')?.dataset.filter,
    cards: [...document.querySelectorAll('#resultsBody .ref-card')].map((c) => c.dataset.outcome.split(' ')[0]),
    bar: document.querySelector('#resultsBody .ref-bar').getAttribute('aria-label'),
    first: document.querySelector('#resultsBody .ref-card[data-number="3"] .ref-label').textContent,
  }));
  assert.equal(text.filter, 'references-citations');
  assert.deepEqual([text.cards.length, text.cards[0], text.cards.filter((o) => o === 'uncited').length], [21, 'unmatched', 3]);
  assert.deepEqual([text.bar, text.first], ['17 cited, 3 not cited', 'Brook3, 2003']);
  // The entry locates itself in the reference list.
  await page.click('#resultsBody .ref-card[data-number="3"] summary');
  const entryTip = await page.getAttribute('#resultsBody .ref-card[data-number="3"] .ref-entry', 'data-tip');
  assert.equal(entryTip, 'Scroll to this entry in the reference list');
  await back(page);

  await openArea(page, 'registries');
  const reg = await page.evaluate(() => ({
    filter: document.querySelector('#resultsBody .of-filter')?.dataset.filter ?? null,
    links: [...document.querySelectorAll('#resultsBody .ref-card a')].map((a) => [a.target, a.href.split(':')[0]]),
    plain: document.querySelectorAll('#resultsBody .ref-link-text').length,
    outcomes: [...document.querySelectorAll('#resultsBody .ref-card')].map((c) => c.dataset.outcome.split(' ')[1])
      .reduce((n, o) => ({ ...n, [o]: (n[o] ?? 0) + 1 }), {}),
  }));
  assert.equal(reg.filter, 'references-registries');
  // The mock finds 15 of 20, one with a year that differs; each not found searches Google Scholar.
  assert.deepEqual(reg.outcomes, { verified: 15, notfound: 4, details: 1 });
  assert.ok(reg.links.length > 0 && reg.links.every(([target, scheme]) => target === '_blank' && scheme === 'https'), JSON.stringify(reg.links));
  assert.equal(reg.plain, 0);
  await back(page);

  await openArea(page, 'patterns');
  assert.deepEqual(await page.evaluate(() => [...document.querySelectorAll('#resultsBody .ra-tab')].map((t) => t.textContent)), ['Authors', 'Years', 'Sources']);
  await page.click('#resultsBody .ra-tab[data-tab="years"]');
  await wait(page, () => document.querySelector('#resultsBody .ra-panel[data-tab="years"] .ra-plot'));
  const bars = await page.evaluate(() => [...document.querySelectorAll('#resultsBody .ra-bar:not([disabled])')].map((b) => b.dataset.tip));
  assert.ok(bars.length > 0, 'years from the registry records');
  await page.click('#resultsBody .ra-bar:not([disabled])');
  await wait(page, () => document.getElementById('resultsTitle').textContent.startsWith('Publication years · '));
  const selection = await page.evaluate(() => document.querySelectorAll('#resultsBody .ref-card').length);
  assert.equal(`${bars[0].split(': ')[0]}: ${selection} reference${selection === 1 ? '' : 's'}`, bars[0]);
  // The tab chosen last is remembered.
  await page.click('#resultsBack');
  await wait(page, () => document.getElementById('resultsTitle').textContent === 'Patterns');
  assert.equal(await page.getAttribute('#resultsBody .ra-tab.active', 'data-tab'), 'years');
  await page.close();
});

test('Online services: an empty save, a saved key, Remove and a refused save', async () => {
  const page = await openTwenty();
  await page.click('#checksToolsBtn');
  await page.click('.checks-facet[data-facet="Online services"]');
  await wait(page, () => document.querySelectorAll('#checksPluginList .svc-card').length === 2);
  const card = '#checksPluginList .svc-card[data-service="openalex"]';
  const field = await page.evaluate((sel) => {
    const f = document.querySelector(`${sel} .svc-key`);
    return [f.type, f.autocomplete, f.spellcheck, f.placeholder, document.querySelector(`${sel} .svc-label`).textContent];
  }, card);
  assert.deepEqual(field, ['password', 'off', false, 'Paste your OpenAlex key', 'OpenAlex API key']);
  await page.click(`${card} .svc-save`);
  assert.equal(await page.textContent(`${card} .svc-status`), 'Paste the key first.');
  await page.fill(`${card} .svc-key`, '  my-key  ');
  await page.click(`${card} .svc-save`);
  await wait(page, (sel) => document.querySelector(`${sel} .svc-state`).textContent.includes('Your key'), card);
  assert.deepEqual(await page.evaluate((sel) => [document.querySelector(`${sel} .svc-key`).value, document.querySelector(`${sel} .svc-key`).placeholder,
    Boolean(document.querySelector(`${sel} .svc-remove`)), document.body.innerHTML.includes('my-key')], card),
  ['', 'Key saved — paste a new one to replace it', true, false]);
  await page.click(`${card} .svc-remove`);
  await wait(page, (sel) => document.querySelector(`${sel} .svc-state`).textContent === 'No key', card);
  await page.evaluate(() => {
    window.__vtShell.core.saveApiKey = () => Promise.reject(new Error('the key file could not be written'));
  });
  await page.fill(`${card} .svc-key`, 'k2');
  await page.click(`${card} .svc-save`);
  await wait(page, (sel) => document.querySelector(`${sel} .svc-status`).textContent !== '', card);
  assert.equal(await page.textContent(`${card} .svc-status`), 'Not saved: the key file could not be written');
  await page.close();
});

test('the allowance note: one check refused while the allowance is spent, gone once a key is saved', async () => {
  const page = await openTwenty({
    query: '&openalexSpent=1',
    before: () => {
      const { core } = window.__vtShell;
      const real = core.checkReference;
      core.checkReference = (citation) => (citation.startsWith('Brook7 ') ? Promise.reject(new Error('refused')) : real(citation));
    },
  });
  await page.click('.count-tile[data-key="references"]');
  await openArea(page, 'registries');
  const note = await page.evaluate(() => {
    const p = document.querySelector('#resultsBody .svc-allowance');
    return p ? [p.querySelector('span').textContent, p.querySelector('button')?.textContent] : null;
  });
  assert.ok(note, 'the registry view shows the note');
  assert.match(note[0], /^1 reference could not be checked: OpenAlex’s free daily allowance for this computer is used up until \d\d:\d\d\. A free key of your own gives ten times as much\.$/);
  assert.equal(note[1], 'Add a free key');
  await page.click('#resultsBody .svc-add-key');
  await wait(page, () => !document.getElementById('checksModal').hidden
    && document.querySelector('.checks-facet[data-facet="Online services"]').getAttribute('aria-pressed') === 'true');
  await page.fill('#checksPluginList .svc-card[data-service="openalex"] .svc-key', 'key-1');
  await page.click('#checksPluginList .svc-card[data-service="openalex"] .svc-save');
  await wait(page, () => document.querySelector('#checksPluginList .svc-card[data-service="openalex"] .svc-state').textContent.includes('Your key'));
  await page.click('#checksModalClose');
  await page.click('#resultsBack');
  await wait(page, () => document.getElementById('resultsTitle').textContent.startsWith('References'));
  await openArea(page, 'registries');
  assert.equal(await page.evaluate(() => document.querySelectorAll('.svc-allowance').length), 0);
  await page.close();
});
