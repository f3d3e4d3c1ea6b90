import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import {
  SAFE_ANSWER_ERROR, copyText, liveDraft, repairMessage, runExchange, systemPrompt, userMessage,
  validateReply, wholeManuscriptContext,
} from '../../src/chat-validate.js';

const ABSTRACT = 'Evening light delays sleep onset in adolescent pupils across two school terms.';
const BODY = 'Pupils wore wrist actigraphs for fourteen nights while salivary melatonin was sampled.';
const TABLE = 'Baseline characteristics of the pupils by order of conditions';
const source = {
  quoteText: `${ABSTRACT}\n${BODY}\n${TABLE}`,
  abstract: ABSTRACT,
  body: `${BODY}\n${TABLE}`,
  blocks: { A: { label: 'Abstract', text: ABSTRACT }, P1: { label: 'Methods ¶1', text: BODY }, P2: { label: 'Table 1', text: TABLE } },
};
const anchorIn = (passage, anchor) => ({ passage, anchor });

describe('validating a reply', () => {
  it('markers 3 and 4 renumbered to 1 and 2', () => {
    const reply = { answer: 'Actigraphs were worn [3] and melatonin sampled [3, 4].', citations: {
      1: anchorIn('P1', 'wore wrist actigraphs for fourteen nights'), 2: anchorIn('P1', 'salivary melatonin was sampled'),
    } };
    const checked = validateReply(reply, source);
    assert.equal(checked.ok, true);
    assert.equal(checked.answer, 'Actigraphs were worn [1] and melatonin sampled [1, 2].');
    assert.deepEqual(checked.citations[1], { text: 'wore wrist actigraphs for fourteen nights', passage: 'Methods ¶1' });
  });

  it('abstract-only marker stays plain [2]', () => {
    const reply = { answer: 'Actigraphs were worn [1]; light delays sleep [2].', citations: {
      1: anchorIn('P1', 'Pupils wore wrist actigraphs'), 2: anchorIn('A', 'Evening light delays sleep onset'),
    } };
    const checked = validateReply(reply, source);
    assert.equal(checked.answer, 'Actigraphs were worn [1]; light delays sleep [2].');
    assert.deepEqual(Object.keys(checked.citations), ['1']);
  });

  it('uses the abstract citations when every marker cites the abstract', () => {
    const reply = { answer: 'Light delays sleep [1].', citations: { 1: anchorIn('A', 'Evening light delays sleep onset') } };
    assert.deepEqual(validateReply(reply, source).citations, { 1: { text: 'Evening light delays sleep onset' } });
  });

  it('drops an unsupported marker from its group, a table anchor jumps, abstract-only quotes go', () => {
    const reply = { answer: 'Baseline is tabled [1, 2] , sleep onset is delayed [3] .', citations: {
      1: anchorIn('P9', 'characteristics of the pupils by order'), 2: anchorIn('P1', 'two words'), 3: ABSTRACT,
    } };
    const checked = validateReply(reply, source);
    assert.equal(checked.answer, 'Baseline is tabled [1], sleep onset is delayed.');
    assert.deepEqual(checked.citations, { 1: { text: 'characteristics of the pupils by order', passage: 'Table 1', jump: 'Table 1' } });
  });

  it('answers with the reason of each failure, in order', () => {
    const cases = [
      [null, 'Response did not match the required JSON shape.'],
      ['prose', 'Response did not match the required JSON shape.'],
      [{ answer: 'x [1]', citations: {}, extra: 1 }, 'Response did not match the required JSON shape.'],
      [{ answer: '  ', citations: {} }, 'Answer was empty.'],
      [{ answer: 'No markers here.', citations: { 1: BODY } }, 'Answer did not include inline citation markers.'],
      [{ answer: 'Two words [1].', citations: { 1: anchorIn('P1', 'wrist actigraphs') } }, 'Supporting quotes could not be verified against the manuscript.'],
      [{ answer: 'Made up [1].', citations: { 1: 'the moon is made of cheese and pupils love it' } }, 'Supporting quotes could not be verified against the manuscript.'],
    ];
    for (const [reply, reason] of cases) assert.deepEqual(validateReply(reply, source), { ok: false, reason }, JSON.stringify(reply));
  });
});

describe('the live draft', () => {
  it('reads the answer string so far', () => {
    const cases = [
      ['{"answer": "Pupils wore [1', 'Pupils wore '],
      ['{"answer":"a\\nb\\tc\\rd \\"q\\" [1, 2]. done", "citations"', 'a\nb cd "q" . done'],
      ['{"answer":"caf\\u00e9 \\u00', 'café '],
      ['{"citations"', ''],
    ];
    for (const [reply, draft] of cases) assert.equal(liveDraft(reply), draft, reply);
  });
});

describe('the whole manuscript', () => {
  it('goes as is, in sections, or as head and tail around the omission', () => {
    assert.equal(wholeManuscriptContext('short'), 'short');
    const mid = wholeManuscriptContext('a'.repeat(20000));
    assert.deepEqual(mid.split('\n\n').map((c) => c.split('\n')[0]), ['<<SECTION_1>>', '<<SECTION_2>>', '<<SECTION_3>>']);
    const text = `${'h'.repeat(48000)}${'m'.repeat(90000)}${'t'.repeat(12000)}`;
    const big = wholeManuscriptContext(text);
    const letters = (c) => (big.replace(/<<[^>]*>>/g, '').match(new RegExp(c, 'g')) ?? []).length;
    assert.deepEqual([letters('h'), letters('m'), letters('t')], [48000, 0, 12000]);
    assert.ok(big.includes('<<SECTION_6>>\n') && big.includes('\n\n<<MIDDLE_CONTENT_OMITTED_FOR_LENGTH>>\n\n<<TAIL_1>>\n'));
  });
});

describe('prompts', () => {
  it('keeps to each variant', () => {
    const passages = systemPrompt({});
    assert.ok(passages.includes('"anchor": four to eight') && passages.includes('\n12. The abstract'));
    assert.ok(!systemPrompt({ aboutAbstract: true }).includes('12. The abstract'));
    const whole = systemPrompt({ full: true });
    assert.ok(whole.includes('"location": set this to null') && !whole.includes('10. Answer') && whole.endsWith('provided manuscript context.'));
    assert.equal(userMessage('CTX', 'Why?', { question: 'What?', answer: 'That.' }),
      'DOCUMENT CONTEXT (use only this manuscript text; no outside information):\n---\nCTX\n---\n\n'
      + 'EARLIER IN THIS CONVERSATION (so a follow-up makes sense; never cite it):\nQ: What?\nA: That.\n\nUSER QUESTION:\nWhy?');
  });
});

describe('the exchange', () => {
  const scripted = (replies) => {
    const calls = [];
    const chatComplete = async (messages, options) => {
      calls.push({ messages, compact: options.compact });
      const reply = replies[calls.length - 1];
      if (reply instanceof Error) throw reply;
      options.onText(JSON.stringify(reply));
      return reply;
    };
    return { calls, chatComplete };
  };
  const ask = (chatComplete, drafts = []) => runExchange({
    chatComplete, system: 'SYS', user: 'USER', compact: true, source, onDraft: (d) => drafts.push(d),
  });

  it('three invalid replies end with the safe-answer error', async () => {
    const { calls, chatComplete } = scripted(['prose', { answer: 'x', citations: {} }, { answer: '', citations: {} }]);
    await assert.rejects(ask(chatComplete), { message: SAFE_ANSWER_ERROR });
    assert.equal(calls.length, 3);
    assert.equal(calls[1].messages.length, 3);
    assert.equal(calls[1].messages[2].content, repairMessage('Response did not match the required JSON shape.'));
    assert.ok(calls[2].messages[2].content.endsWith('Failure reason: Answer did not include inline citation markers.'));
    assert.deepEqual(calls[2].messages.slice(0, 2), calls[0].messages);
    assert.ok(calls.every((c) => c.compact === true));
  });

  it('retries into a verified answer and draws its draft', async () => {
    const good = { answer: 'Pupils wore actigraphs [1].', citations: { 1: anchorIn('P1', 'Pupils wore wrist actigraphs') } };
    const drafts = [];
    const { calls, chatComplete } = scripted([{ answer: 'none', citations: {} }, good]);
    const outcome = await ask(chatComplete, drafts);
    assert.equal(calls.length, 2);
    assert.equal(outcome.answer, good.answer);
    assert.ok(drafts.includes('Pupils wore actigraphs .'));
  });

  it('a model-server error ends at once with its text', async () => {
    const { calls, chatComplete } = scripted([new Error('the model server is not running')]);
    await assert.rejects(ask(chatComplete), { message: 'the model server is not running' });
    assert.equal(calls.length, 1);
  });
});

describe('copying', () => {
  it('writes questions, answers, hits and quotes', () => {
    const text = copyText([
      { role: 'user', content: 'Why?', about: 'the passage', full: true },
      { role: 'assistant', content: 'Because [1].', citations: { 1: { text: 'a quote' } } },
      { role: 'assistant', content: 'Found:', hits: [{ section: 'Methods', quote: 'wore actigraphs' }, { section: 'Results', quote: 'ended.' }], source: 'search' },
    ]);
    assert.equal(text, 'Q (whole manuscript): [about “the passage”] Why?\n\nA: Because [1].\n  [1] “a quote”\n\n'
      + 'A: Found:\n  - Methods: …wore actigraphs…\n  - Results: …ended.');
  });
});
