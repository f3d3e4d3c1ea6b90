// Chat in the real window: a question goes through the application's own chat_stream to the model
// stand-in, whose streamed answer anchors a passage; the whole-manuscript read asks with the full
// context window.
import assert from 'node:assert/strict';
import path from 'node:path';
import { test } from 'node:test';
import { frontendRoot } from '../support/static-server.mjs';
import { realWindowSuite } from '../support/real-window.mjs';

const PDF = path.join(frontendRoot, '../tests/fixtures/short-text.pdf');
const QUESTION = 'Who is lent a helmet?';
// One reply serves both modes: passage mode checks the anchor, the whole read (no blocks) the text.
const ANSWER = {
  answer: 'Every pupil who takes part is lent a helmet [1].',
  citations: { 1: { passage: 'P1', anchor: 'every pupil who takes part is lent', text: 'every pupil who takes part is lent a helmet' } },
};

const suite = realWindowSuite({ chat: [{ contains: 'USER QUESTION:', json: ANSWER, chunk_chars: 12 }] });

const chatRequests = async (win) => (await win.modelRequests())
  .filter((r) => r.path === '/api/chat' && JSON.stringify(r.body).includes('USER QUESTION:'));

test('a question through chat_stream gets a verified answer; the whole read asks with the full context', { skip: suite.skip }, async () => {
  const { win } = suite;
  const key = await win.openPdf(PDF);
  await win.analysed(key);
  await win.evaluate(() => window.__vtShell.rail.openPlace('chat'));
  await win.evaluate((q) => {
    document.getElementById('chatInput').value = q;
    document.getElementById('chatSend').click();
  }, QUESTION);
  const title = await win.waitFor(() => document.querySelector('#chatMessages .chat-assistant .chat-cite')?.title ?? null,
    { what: 'the answer\'s citation button' });
  assert.match(title, / — “every pupil who takes part is lent”$/);
  const [passages] = await chatRequests(win);
  assert.equal(passages.body.stream, true);

  await win.click('#chatMessages .chat-full');
  await win.waitFor(() => document.querySelectorAll('#chatMessages .chat-assistant .chat-cite').length === 2,
    { what: 'the whole-manuscript answer' });
  const whole = (await chatRequests(win)).at(-1);
  assert.ok(whole.body.options.num_ctx > passages.body.options.num_ctx, 'passage mode keeps the compact context window');
});
