// The AI review in the real window: the review streams through the application's own chat_stream
// to the model stand-in with the full context window, and the stored review's cards appear. The
// reply holds one point the extraction pattern drops and one its look-behind keeps, so the
// pattern is shown to run in WebKitGTK.
import assert from 'node:assert/strict';
import path from 'node:path';
import { test } from 'node:test';
import { frontendRoot } from '../support/static-server.mjs';
import { realWindowSuite } from '../support/real-window.mjs';

const PDF = path.join(frontendRoot, '../tests/fixtures/short-text.pdf');
const REVIEW = {
  overall: 'A letter arguing from one school’s records that schools should lend helmets for cycling lessons.',
  strengths: [
    { title: 'The letter rests on three years of its own records.', why: 'Observation, not opinion.', evidence: { passage: 'P2', anchor: 'we have recorded only minor falls' } },
    { title: 'The extraction errors garble the second paragraph.', why: 'It reads oddly.', evidence: null },
  ],
  major: [{
    title: 'Data extraction errors in the injury records are not discussed.', why: 'A reader cannot tell how falls were logged.',
    respond: 'Say who recorded the falls and how.', evidence: { passage: 'P1', anchor: 'every pupil who takes part is lent' },
  }],
  minor: [{ title: 'The cost of the helmets is not given.', why: 'Other schools would want it.', respond: 'Give the cost.', evidence: null }],
};

const suite = realWindowSuite({ chat: [{ contains: 'PEER REVIEW REPORT', json: REVIEW, chunk_chars: 40 }] });

test('a review through chat_stream with the full context; its cards appear', { skip: suite.skip }, async () => {
  const { win } = suite;
  const key = await win.openPdf(PDF);
  await win.analysed(key);
  // Similar publications would ask the registries' stand-in first; the review goes without them.
  await win.evaluate((k) => localStorage.setItem(`vtl.aiReview.excluded:${k}`, '["similar"]'), key);
  await win.evaluate(() => window.__vtShell.rail.openPlace('review'));
  await win.click('#aiReviewSummary .air-write');
  const cards = await win.waitFor(() => (document.querySelector('#aiReviewSummary .air-title')?.textContent === 'Overall assessment'
    ? [...document.querySelectorAll('#aiReviewCards .air-card')].map((c) => c.textContent.replace(/\s+/g, ' ').trim()) : null),
  { what: 'the stored review' });
  assert.deepEqual(cards, [
    'Strengths 1 strength The letter rests on three years of its own records.',
    'Major comments 1 major comment Data extraction errors in the injury records are not discussed.',
    'Minor comments 1 minor comment The cost of the helmets is not given.',
  ]);
  const stored = await win.evaluate((k) => JSON.parse(localStorage.getItem('vt_doriv_ai_review_v1'))[k].review, key);
  assert.equal(stored.major[0].quote, 'every pupil who takes part is lent');
  assert.equal(stored.strengths[0].quote, 'we have recorded only minor falls');

  const [request] = (await win.modelRequests()).filter((r) => r.path === '/api/chat' && JSON.stringify(r.body).includes('PEER REVIEW REPORT'));
  assert.equal(request.body.stream, true);
  assert.equal(request.body.options.num_ctx, 24576, 'the review asks with the full context window');
});
