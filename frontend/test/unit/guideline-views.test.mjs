// What the guideline views say about a result: tallies, sentences, headlines, check states,
// kickers and the ring's segments.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import {
  checkState, kickerOf, outcomeOf, percentOf, progressLine, ringSegments, tallyHeadline, tallyResult, tallySentence,
} from '../../src/guideline-tally.js';

const items = (...statuses) => statuses.map((status, i) => ({ item_id: `I${i}`, status }));
const tally = (fields) => ({ yes: 0, unclear: 0, no: 0, na: 0, pending: 0, ...fields });

test('a tally counts checked items by outcome and adds the total of each unchecked section to pending', () => {
  const result = {
    guides: [
      { sections: [{ total: 3, items: items('yes', 'no', 'maybe') }, { total: 4, items: null }] },
      { sections: [{ total: 2, items: items('na', 'unclear') }, { total: 5, items: null }] },
    ],
  };
  const t = tallyResult(result);
  assert.deepEqual(t, { yes: 1, unclear: 2, no: 1, na: 1, pending: 9 });
  assert.equal(percentOf(t), Math.round((5 / 14) * 100));
  assert.deepEqual([outcomeOf('maybe'), outcomeOf(undefined), outcomeOf('na')], ['unclear', 'unclear', 'na']);
  assert.deepEqual(tallyResult(null), tally({}));
});

test('tally sentence and headline', () => {
  const cases = [
    // tally, sentence, brief sentence, tone, headline
    [{ yes: 1 }, 'All 1 item met', 'All 1 item met', 'ok', ['All met', '']],
    [{ yes: 4, na: 2 }, 'All 4 items met · 2 not applicable', 'All 4 items met', 'ok', ['All met', '']],
    [{ yes: 3, no: 2, unclear: 1, na: 1 }, '2 not met · 1 unclear · 3 met · 1 not applicable', '2 not met · 1 unclear', 'warn', ['2', 'not met']],
    [{ unclear: 2, yes: 1 }, '2 unclear · 1 met', '2 unclear', 'info', ['2', 'unclear']],
    [{ na: 3 }, '3 not applicable', 'No items judged', 'ok', ['All met', '']],
    [{}, 'No items judged', 'No items judged', 'ok', ['All met', '']],
  ];
  for (const [fields, full, brief, tone, [figure, unit]] of cases) {
    const t = tally(fields);
    assert.deepEqual(tallySentence(t), { text: full, tone }, JSON.stringify(fields));
    assert.equal(tallySentence(t, { brief: true }).text, brief, JSON.stringify(fields));
    assert.deepEqual(tallyHeadline(t), { figure, unit }, JSON.stringify(fields));
  }
});

test('a check state is the first that applies', () => {
  const checked = { section: 'S', total: 1, items: items('yes') };
  const unchecked = { section: 'T', total: 2, items: null };
  const cases = [
    [{ progress: { matching: true, done: 0, total: 0 }, guides: [] }, false, 'matching'],
    [{ progress: { started: 1, done: 0, total: 2 }, guides: [{ sections: [unchecked] }] }, true, 'running'],
    [null, true, 'running'],
    [{ guides: [] }, false, 'none'],
    [{ guides: [{ sections: [checked, unchecked] }] }, false, 'partial'],
    [{ guides: [{ sections: [checked] }] }, true, 'done'],
    [null, false, 'idle'],
    [{}, false, 'idle'],
  ];
  for (const [result, running, state] of cases) assert.equal(checkState(result, running), state, JSON.stringify(result));
});

test('the kicker is the check’s own, else its guidelines’ names', () => {
  const result = { guides: [{ name: 'CONSORT' }, { name: 'TIDieR' }] };
  assert.equal(kickerOf({ kicker: 'EASE' }, result), 'EASE');
  assert.equal(kickerOf({}, result), 'CONSORT · TIDieR');
  assert.equal(kickerOf({}, null), '');
});

test('the ring’s segments are shares of the whole tally, each after the ones before', () => {
  const segments = ringSegments(tally({ yes: 2, unclear: 1, no: 1, pending: 4 }));
  assert.deepEqual(segments.map((s) => [s.key, s.share, s.before]), [['yes', 25, 0], ['unclear', 12.5, 25], ['no', 12.5, 37.5], ['na', 0, 50]]);
  assert.deepEqual(ringSegments(tally({})).map((s) => s.share), [0, 0, 0, 0]);
});

test('the progress line counts judged items and the time left', () => {
  const t = tally({ yes: 2, unclear: 1, pending: 7 });
  assert.equal(progressLine(t, { started: 0, done: 1, total: 4 }, 120_000), '3 of 10 items · about 6 minutes left');
  assert.equal(progressLine(tally({ yes: 1 }), { started: 0, done: 1, total: 1 }, 5), '1 of 1 item · finishing');
});
