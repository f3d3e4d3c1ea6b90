import assert from 'node:assert/strict';
import { test } from 'node:test';
import { runHistory } from '../../src/run-history.js';

test('run history: session runs without a stored record, newest first, then the stored runs', () => {
  const steps = [{ text: 'Rendering pages…', at: 0 }];
  const records = [
    { pdfKey: 'b.pdf:2', name: 'b.pdf', analyzedAt: 20, counts: { tables: 1 }, crosscheck: null, run: { ms: 900, error: null, steps } },
    { pdfKey: 'c.pdf:3', title: 'Only a title', analyzedAt: 10, run: { ms: null, error: null, steps: [] } },
    { pdfKey: 'd.pdf:4', analyzedAt: 5, run: { ms: null, error: 'failed' } },
    { pdfKey: 'e.pdf:5', analyzedAt: 1 },
  ];
  const sessionRuns = [
    { key: 'a.pdf:1', name: 'a.pdf', t0: 100, steps: [], ms: 50, error: 'This PDF could not be analysed (x)' },
    { key: 'b.pdf:2', name: 'b.pdf', t0: 200, steps, ms: 900 },
    { key: 'f.pdf:6', name: 'f.pdf', t0: 300, steps: [] },
  ];
  const history = runHistory(records, sessionRuns);
  assert.deepEqual(history.map((r) => r.key), ['f.pdf:6', 'a.pdf:1', 'b.pdf:2', 'd.pdf:4']);
  assert.deepEqual(history[2], {
    key: 'b.pdf:2', name: 'b.pdf', t0: 0, ms: 900, error: null, steps, counts: { tables: 1 }, crosscheck: null, analyzedAt: 20,
  });
  assert.deepEqual([history[3].name, history[3].steps], ['d.pdf:4', []]);
  assert.equal(runHistory([{ pdfKey: 'g', title: 'T', run: { ms: 1 } }], [])[0].name, 'T');
});
