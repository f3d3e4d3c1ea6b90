// The author look-up and the affiliation check in the real window: a record with authors, saved
// through the library, is opened, and its look-ups go through the back end to the loopback
// registry stand-in the test build installs, which finds no one and matches nothing. Similar
// asks the model stand-in for its search phrases and then OpenAlex, which has no works.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { realWindowSuite } from '../support/real-window.mjs';

const PHRASES = { phrases: ['evening light', 'sleep onset', 'adolescents'], biomedical: false };
const suite = realWindowSuite({ chat: [{ contains: 'Give the search phrases', json: PHRASES }] });
const KEY = 'authors-window.pdf:4242';
const AFFILIATIONS = ['1 Department of Sleep Medicine, Northbridge University, Northbridge, UK', '2 School of Public Health, Eastmoor College, Eastmoor, UK'];

const RECORD = {
  name: 'authors-window.pdf', size: 4242, title: 'Evening light and sleep', sections: [{ label: 'Introduction', page: 1, level: 1 }],
  counts: {
    title: 'Evening light and sleep', abstractWords: 2, bodyWords: 2, references: 0, displayItems: 0, tables: 0, figures: 0, authors: 2,
    authorsPending: false, pagesRead: 1, pagesTotal: 1, abstractText: 'Evening light delays sleep onset in adolescents.', bodyText: 'A body.', tiles: {},
  },
  crosscheck: {
    references: { available: true, references: [], uncited: [], citationsWithoutMatch: 0, unmatchedCitations: [] },
    authors: {
      available: true, verified: true, affiliations: AFFILIATIONS,
      authors: [{ name: 'Ann Borrow', corresp: true, affiliations: [AFFILIATIONS[0]] }, { name: 'Cyril Dane', corresp: false, affiliations: [AFFILIATIONS[1]] }],
    },
    figures: {}, tables: {}, invariants: [], numbers: [],
  },
  article: { abstractParagraphs: ['An abstract.'], sections: [] },
  docText: 'Evening light and sleep\n\nAn abstract.',
};

test('a saved record’s authors and affiliations are looked up through the back end', { skip: suite.skip }, async () => {
  const { win } = suite;
  await win.waitFor('() => window.__vtShell.views.setup.isReady()', { what: 'the engine ready' });
  assert.equal(await win.evaluate((key, record) => window.__vtShell.library.putRecord(key, record), KEY, RECORD), true);
  // The record comes back from the library folder after a restart.
  await win.restart();
  await win.click(`#libRows tr.lib-row[data-key="${KEY}"] td:nth-child(3)`);
  const tips = await win.waitFor(() => {
    const tip = (k) => document.querySelector(`.count-tile[data-key="${k}"]`)?.dataset.tip ?? '';
    const [authors, affiliations] = [tip('authors'), tip('affiliations')];
    return / found in research databases/.test(authors) && / matched in ROR/.test(affiliations) ? { authors, affiliations } : false;
  }, { what: 'the Authors and Affiliations meters' });
  assert.match(tips.authors, /0 of 2 found in research databases · 0 verified/);
  assert.match(tips.affiliations, /0 of 2 affiliations matched in ROR/);
  const stored = await win.evaluate((key) => ({
    authors: JSON.parse(localStorage.getItem('vantorel.authorRegistry'))[key].results.map((r) => Boolean(r.none)),
    ror: JSON.parse(localStorage.getItem('vantorel.affiliationRegistry'))[key].results.map((r) => r.status),
  }), KEY);
  assert.deepEqual(stored, { authors: [true, true], ror: ['unmatched', 'unmatched'] });
});

test('Similar searches through the back end with the model’s phrases', { skip: suite.skip }, async () => {
  const { win } = suite;
  await win.waitFor((key) => window.__vtShell.state.openKey === key, { args: [KEY], what: 'the record open' });
  await win.evaluate(() => {
    window.__vtShell.rail.openPlace('similar');
    return true;
  });
  const drawn = await win.waitFor(() => {
    const panel = document.getElementById('similarPanel');
    const title = panel.querySelector('.sim-card-title > span')?.textContent ?? '';
    if (title === '' || title === 'Searching the literature…') return false;
    return { title, pills: [...panel.querySelectorAll('.sim-pill')].map((p) => p.textContent), chips: [...panel.querySelectorAll('.sim-chip')].map((c) => c.textContent) };
  }, { what: 'the search to end' });
  assert.deepEqual(drawn, {
    title: 'No similar publications found',
    pills: ['OpenAlex 0 found', 'Semantic Scholar not asked: no key', 'PubMed not asked: not biomedical'],
    chips: PHRASES.phrases,
  });
  const stored = await win.evaluate((key) => JSON.parse(localStorage.getItem('vt_doriv_similar_v1'))[key].v, KEY);
  assert.equal(stored, 1);
});
