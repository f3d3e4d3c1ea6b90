// Essential guidelines in the real window, through the application's own chat command to the
// model stand-in: a model that answers only part of a section is asked again for the rest, and
// the Guidelines place then shows the finished card and its checklist page.
import assert from 'node:assert/strict';
import path from 'node:path';
import { test } from 'node:test';
import EASE from '../../src/ease-data.js';
import { frontendRoot } from '../support/static-server.mjs';
import { realWindowSuite } from '../support/real-window.mjs';

const PDF = path.join(frontendRoot, '../tests/fixtures/short-text.pdf');
const CARDS = 'CHECKLIST ITEMS (judge each, return one entry per item_id):\n';
const allIds = EASE.flatMap((r) => r.Checklist.flatMap((s) => s.items.map((i) => i.item_id)));

// The first checklist call is answered for T1 alone; every later one for all 47 items, of
// which each section takes its own.
const suite = realWindowSuite({
  chat: [
    { contains: CARDS, times: 1, json: { items: [{ item_id: 'T1', status: 'yes', comment: 'Informative.', evidence: null }] } },
    { contains: CARDS, json: { items: allIds.map((id) => ({ item_id: id, status: 'unclear', comment: 'Cannot tell.', evidence: null })) } },
  ],
});

const askedIds = (request) => {
  const user = request.body.messages.findLast((m) => m.role === 'user').content;
  return JSON.parse(user.slice(user.indexOf(CARDS) + CARDS.length)).map((card) => card.item_id);
};

test('Essential asks the model again for the items its first answer left out', { skip: suite.skip }, async () => {
  const { win } = suite;
  const key = await win.openPdf(PDF);
  await win.analysed(key);
  await win.click('.tab[data-tab="guidelines"]');
  await win.click('#guidelinesPlugins .gl-card[data-plugin="essential-guidelines"]');
  await win.click('#resultsPanel .gl-run');
  const result = await win.waitFor((k) => {
    const stored = JSON.parse(localStorage.getItem('vt_doriv_plugin_results_v1') ?? 'null')?.[k]?.['essential-guidelines'];
    return stored ? stored.result ?? stored : null;
  }, { args: [key], what: 'the stored Essential result' });
  const title = result.guides[0].sections[0].items;
  assert.deepEqual(title.map((i) => [i.item_id, i.status]), [['T1', 'yes'], ['T2', 'unclear'], ['T3', 'unclear']]);

  const checklistCalls = (await win.modelRequests())
    .filter((r) => r.path === '/api/chat' && JSON.stringify(r.body).includes('CHECKLIST ITEMS'));
  assert.deepEqual(checklistCalls.slice(0, 2).map(askedIds), [['T1', 'T2', 'T3'], ['T2', 'T3']]);
  assert.equal(checklistCalls.length, 14, 'one call for each further section');
  assert.equal(checklistCalls[0].body.stream, false);

  // The done card and its dashboard, which opens the checklist page of what is left to review.
  const items = result.guides.flatMap((g) => g.sections.flatMap((s) => s.items));
  const toReview = items.filter((i) => i.status === 'no' || i.status === 'unclear').length;
  const place = await win.waitFor(() => {
    const card = document.querySelector('.gl-card[data-plugin="essential-guidelines"]');
    return card?.dataset.state === 'done' && document.querySelector('#resultsPanel .gl-hero.is-link')
      ? [card.querySelector('.gl-ring-num').textContent, document.querySelector('#guidelineSummary .gl-sum-title').textContent] : null;
  }, { what: 'the done card and dashboard' });
  assert.deepEqual(place, ['47', `${toReview} items to review`]);
  await win.click('#resultsPanel .gl-hero');
  const rows = await win.waitFor(() => {
    const shown = [...document.querySelectorAll('#resultsBody .gl-checklist ~ .gl-sections .gl-item')].filter((r) => !r.hidden);
    return shown.length > 0 ? [document.getElementById('resultsTitle').textContent.trim(), shown.map((r) => r.dataset.outcome)] : null;
  }, { what: 'the checklist page' });
  const first = items.some((i) => i.status === 'no') ? 'no' : 'unclear';
  assert.deepEqual(rows, ['Essential guidelines', items.filter((i) => i.status === first).map(() => first)]);
});
