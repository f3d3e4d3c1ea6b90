// Matched guidelines in the real window, through the application's own chat command to the
// model stand-in: the matcher prompt carries the allowed ids, the guide cards and the manuscript
// cut at its references; the model's pick that fails its gate is dropped, and the one left is
// checked section by section.
import assert from 'node:assert/strict';
import path from 'node:path';
import { test } from 'node:test';
import { containerRecords } from '../../src/guideline-catalogue.js';
import CATALOGUE from '../../src/guidelines-matched.js';
import { frontendRoot } from '../support/static-server.mjs';
import { realWindowSuite } from '../support/real-window.mjs';

const PDF = path.join(frontendRoot, '../tests/fixtures/numbers.pdf');
const CARDS = 'CHECKLIST ITEMS (judge each, return one entry per item_id):\n';
const consort = CATALOGUE.find((r) => r.id === 'consort');
const consortIds = consort.Checklist.flatMap((s) => s.items.map((i) => i.item_id));

const suite = realWindowSuite({
  chat: [
    {
      contains: 'GUIDE CATALOG:',
      json: { winner_ids: ['strobe', 'consort'], primary_id: 'consort', reasoning_by_id: { consort: 'Participants were randomised.' } },
    },
    { contains: CARDS, json: { items: consortIds.map((id) => ({ item_id: id, status: 'yes', comment: 'Reported.', evidence: null })) } },
  ],
});

test('Matched sends the matcher prompt, keeps the pick its gate allows and checks it', { skip: suite.skip }, async () => {
  const { win } = suite;
  const key = await win.openPdf(PDF);
  await win.analysed(key);
  await win.click('.tab[data-tab="guidelines"]');
  await win.click('#guidelinesPlugins .gl-card[data-plugin="matched-guidelines"]');
  await win.click('#resultsPanel .gl-run');
  const result = await win.waitFor((k) => {
    const stored = JSON.parse(localStorage.getItem('vt_doriv_plugin_results_v1') ?? 'null')?.[k]?.['matched-guidelines'];
    return stored ? stored.result ?? stored : null;
  }, { args: [key], what: 'the stored Matched result' });
  // The trial names no cohort, so the model's STROBE pick fails its gate.
  assert.deepEqual(result.guides.map((g) => [g.id, g.primary, g.matchReason]), [['consort', true, 'Participants were randomised.']]);
  assert.ok(result.guides[0].sections.flatMap((s) => s.items).every((i) => i.status === 'yes'));

  const chats = (await win.modelRequests()).filter((r) => r.path === '/api/chat');
  const matcher = chats.filter((r) => JSON.stringify(r.body).includes('GUIDE CATALOG'));
  assert.equal(matcher.length, 1);
  assert.equal(matcher[0].body.stream, false);
  const user = matcher[0].body.messages.findLast((m) => m.role === 'user').content;
  const ids = containerRecords(CATALOGUE, { statistics: false }).map((r) => r.id);
  assert.ok(user.startsWith(`ALLOWED IDS:\n${JSON.stringify(ids)}\n\nGUIDE CATALOG:\n[{"id":"${ids[0]}",`), user.slice(0, 300));
  assert.match(user, /\n\nMANUSCRIPT \(references removed\):\n---\nTITLE: [^\n]*randomised trial\n\n/);
  // Cut at its reference heading: the Discussion is there, the reference list is not.
  assert.match(user, /describe no real trial\.?\n---$/);
  assert.doesNotMatch(user, /Invented Journal of Nursing/);
  assert.equal(chats.filter((r) => JSON.stringify(r.body).includes('CHECKLIST ITEMS')).length, consort.Checklist.length);
});
