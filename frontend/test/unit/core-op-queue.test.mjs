import assert from 'node:assert/strict';
import { test } from 'node:test';
import { createCoreOpQueue } from '../../src/core-op-queue.js';
import { settle } from '../support/fake-transport.mjs';

function quietLog() {
  const lines = [];
  return { lines, error: (text) => lines.push(text) };
}

// A start function that records when it ran and hands its hooks to the test.
function operation(name, started) {
  return (hooks) => started.push([name, hooks]);
}

test('front tasks run first, the last queued front task before earlier ones, background last', async () => {
  const { runCoreOp } = createCoreOpQueue({ log: quietLog() });
  const started = [];
  const resolved = [];
  const queue = (name, front) => runCoreOp(operation(name, started), {}, { front }).then(() => resolved.push(name));
  queue('running', false);
  queue('background 1', false);
  queue('front 1', true);
  queue('background 2', false);
  queue('front 2', true);
  assert.deepEqual(started.map(([name]) => name), ['running'], 'one operation at a time');
  for (let i = 0; i < 5; i += 1) {
    started.at(-1)[1].onDone();
    await settle();
  }
  assert.deepEqual(started.map(([name]) => name), ['running', 'front 2', 'front 1', 'background 1', 'background 2']);
  assert.deepEqual(resolved, started.map(([name]) => name));
});

test('the caller hooks get the ending arguments, and a task finishes only once', async () => {
  const { runCoreOp } = createCoreOpQueue({ log: quietLog() });
  const started = [];
  const calls = [];
  const first = runCoreOp(operation('a', started), {
    onStatus: (text) => calls.push(['status', text]),
    onError: (message) => calls.push(['error', message]),
    onDone: () => calls.push(['done']),
  });
  runCoreOp(operation('b', started), {});
  const [, hooks] = started[0];
  hooks.onStatus('Rendering pages…');
  hooks.onError('failed');
  hooks.onDone();
  hooks.onError('again');
  await first;
  assert.deepEqual(calls, [['status', 'Rendering pages…'], ['error', 'failed']]);
  assert.deepEqual(started.map(([name]) => name), ['a', 'b'], 'the next task started once');
});

test('a throwing hook or start is logged and still releases the queue', async () => {
  const log = quietLog();
  const { runCoreOp } = createCoreOpQueue({ log });
  const started = [];
  const throwingHook = runCoreOp(operation('a', started), { onDone: () => { throw new Error('view broke'); } });
  const throwingStart = runCoreOp(() => { throw new Error('no adapter'); }, {});
  const rejectingStart = runCoreOp(async () => { throw new Error('async failure'); }, {});
  const last = runCoreOp(operation('last', started), {});
  started[0][1].onDone();
  await Promise.all([throwingHook, throwingStart, rejectingStart]);
  await settle();
  assert.deepEqual(log.lines, ['core-op handler failed', 'core-op failed to start', 'core-op failed to start']);
  assert.deepEqual(started.map(([name]) => name), ['a', 'last']);
  started[1][1].onDone();
  await last;
});
