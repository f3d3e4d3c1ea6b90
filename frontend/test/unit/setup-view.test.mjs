import assert from 'node:assert/strict';
import { test } from 'node:test';
import { createSpeedEstimate, formatBytes, memoryText, needsSetup, setupSteps, timeLeftText } from '../../src/setup-view.js';

const GB = 1e9;
const lines = (steps) => steps.map((s) => [s.state, s.state === 'done' ? 'Done' : s.detail || s.sub]);

test('sizes: gigabytes with one decimal from 10^9 bytes, else whole megabytes', () => {
  assert.deepEqual([0, 499_999, 1_500_000, 999_999_999, 1e9, 4_314_800_000, 9_380_000_000].map(formatBytes),
    ['0 MB', '0 MB', '2 MB', '1000 MB', '1.0 GB', '4.3 GB', '9.4 GB']);
});

test('time left: the smoothed speed, then minutes or hours', () => {
  const speed = createSpeedEstimate();
  assert.equal(speed.timeLeft(0, 0, 30 * GB), '', 'one sample gives no speed');
  // 100 MB/s: 29.9 GB left take 299 s
  assert.equal(speed.timeLeft(1000, 0.1 * GB, 30 * GB), 'about 5 min left');
  // then 600 MB/s for a second: 0.8 × 100 + 0.2 × 600 = 200 MB/s, 29.3 GB in 146.5 s
  assert.equal(speed.timeLeft(2000, 0.7 * GB, 30 * GB), 'about 2 min left');
  assert.equal(speed.timeLeft(3000, 30 * GB, 30 * GB), '', 'nothing once done');
  assert.deepEqual([59, 90, 3569, 3600, 5400].map(timeLeftText),
    ['less than a minute left', 'about 2 min left', 'about 59 min left', 'about 1 h left', 'about 1.5 h left']);
});

test('the set-up steps of a status', () => {
  const cases = [
    [{ stage: 1, engineDone: 50e6, engineTotal: 200e6 },
      [['run', '50 MB of 200 MB'], ['wait', 'Gemma 4 and GLM-OCR (tables) · about 9.4 GB · downloaded once'], ['wait', 'a few seconds']]],
    [{ stage: 1 }, [['run', 'preparing'], ['wait', 'Gemma 4 and GLM-OCR (tables) · about 9.4 GB · downloaded once'], ['wait', 'a few seconds']]],
    [{ stage: 3, ollama: true, modelTotal: 0 }, [['done', 'Done'], ['run', 'starting the download'], ['wait', 'a few seconds']]],
    [{ stage: 3, ollama: true, modelDone: 2 * GB, modelTotal: 9.38 * GB }, [['done', 'Done'], ['run', '2.0 GB of 9.4 GB'], ['wait', 'a few seconds']]],
    [{ stage: 3, ollama: true, modelDone: 0.46 * 9.38 * GB, modelTotal: 9.38 * GB, error: 'lost' },
      [['done', 'Done'], ['stopped', 'Stopped at 4.3 GB of 9.4 GB'], ['wait', 'a few seconds']]],
    [{ stage: 3, ollama: false, modelReady: true }, [['done', 'Done'], ['done', 'Done'], ['run', 'a few seconds']]],
  ];
  for (const [status, expected] of cases) assert.deepEqual(lines(setupSteps(status, createSpeedEstimate())), expected, JSON.stringify(status));
  const stopped = setupSteps(cases[4][0], createSpeedEstimate())[1];
  assert.ok(Math.abs(stopped.pct - 0.46) < 1e-9);
  assert.equal(setupSteps({ modelReady: true }, createSpeedEstimate())[1].note, true, 'the licence note is the step’s until it is done');
});

test('set-up is needed at stage 1, or with a known model total and models not ready', () => {
  assert.deepEqual([
    { stage: 1 }, { stage: 3, modelTotal: 9, modelReady: false }, { stage: 3, modelTotal: 0, modelReady: false, ollama: false },
    { stage: 3, modelTotal: 9, modelReady: true },
  ].map(needsSetup), [true, true, false, false]);
});

test('the welcome card’s memory text follows the machine’s memory', () => {
  assert.match(String(memoryText(8)), /^<b>This Mac has 8 GB of memory\.<\/b> The AI model needs about 8 GB/);
  assert.match(String(memoryText(16)), /^<b>The AI model uses about 8 GB of this Mac’s 16 GB<\/b> while it works/);
  assert.match(String(memoryText(24)), /^<b>This Mac has 24 GB of memory<\/b> — plenty/);
});
