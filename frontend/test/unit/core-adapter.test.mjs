import assert from 'node:assert/strict';
import { test } from 'node:test';
import { createCoreAdapter, createLiveCore } from '../../src/core-adapter.js';
import { shellBridge } from '../../src/core-bridge.js';
import { fakeTransport, settle } from '../support/fake-transport.mjs';

const RUN_EVENTS = ['status', 'stage', 'page', 'section', 'sections', 'article', 'table', 'tableSeat', 'doctext',
  'counts', 'crosscheck', 'provenance', 'key', 'done', 'error'];

const pdfFile = (bytes, name = 'a.pdf') => ({ name, arrayBuffer: async () => Uint8Array.from(bytes).buffer });

test('each single-call method invokes its command with the argument names the back end reads', async () => {
  const transport = fakeTransport((command) => `answer of ${command}`);
  const core = createLiveCore(transport);
  const cases = [
    [() => core.engineStatus(), 'engine_status', {}],
    [() => core.setupRetry(), 'setup_retry', {}],
    [() => core.chatComplete([{ role: 'user', content: 'hi' }]), 'chat_complete', { messages: [{ role: 'user', content: 'hi' }], compact: false }],
    [() => core.chatComplete([], { compact: true }), 'chat_complete', { messages: [], compact: true }],
    [() => core.saveExport('r.html', '<p>'), 'save_export', { name: 'r.html', contents: '<p>' }],
    [() => core.pageDataUrl(4, 2), 'page_data_url', { generation: 4, page: 2 }],
    [() => core.lookupAuthors(['A B']), 'author_registries', { names: ['A B'], affiliations: [], orcids: [] }],
    [() => core.lookupAuthors(['A B'], ['X'], [null]), 'author_registries', { names: ['A B'], affiliations: ['X'], orcids: [null] }],
    [() => core.onlineServices(), 'online_services', {}],
    [() => core.saveApiKey('openalex', 'k'), 'save_api_key', { service: 'openalex', key: 'k' }],
    [() => core.similarPublications('T', 'Abs'), 'similar_publications', { title: 'T', abstractText: 'Abs' }],
    [() => core.lookupAffiliations(['Dept']), 'ror_affiliations', { affiliations: ['Dept'] }],
    [() => core.checkReference('Ref. Title'), 'check_reference', { citation: 'Ref. Title' }],
    [() => core.readReferenceFields([[1, 'Ref']]), 'read_reference_fields', { entries: [[1, 'Ref']] }],
    [() => core.warmModel(), 'warm_model', {}],
    [() => core.openUrl('https://x.org'), 'open_url', { url: 'https://x.org' }],
  ];
  for (const [call, command, args] of cases) {
    transport.log.length = 0;
    assert.equal(await call(), `answer of ${command}`, command);
    assert.deepEqual(transport.log, [['invoke', command, args]], command);
  }
  assert.equal(core.isMock, false);
});

test('a failed single call rejects with the command error unchanged', async () => {
  const core = createLiveCore(fakeTransport(() => { throw new Error('no place to save: x'); }));
  await assert.rejects(core.saveExport('a', 'b'), { message: 'no place to save: x' });
});

test('a streamed chat opens a new channel whose pieces reach onText in order', async () => {
  const transport = fakeTransport(async (command, args) => {
    for (const piece of ['{"a', '": 1', '}']) args.onText.onmessage(piece);
    return { a: 1 };
  });
  const core = createLiveCore(transport);
  const pieces = [];
  assert.deepEqual(await core.chatComplete([{ role: 'user', content: 'q' }], { onText: (p) => pieces.push(p) }), { a: 1 });
  assert.deepEqual(pieces, ['{"a', '": 1', '}']);
  const [[, command, args]] = transport.log;
  assert.equal(command, 'chat_stream');
  assert.equal(args.compact, false);
  assert.equal(args.onText, transport.channels[0]);
  await core.chatComplete([], { onText: () => {} });
  assert.equal(transport.channels.length, 2);
  assert.notEqual(transport.channels[1], transport.channels[0]);
});

test('analyze subscribes to the fifteen events in order, then sends the bytes, name, scale and toc', async () => {
  const transport = fakeTransport();
  let scaleCalls = 0;
  const core = createLiveCore(transport, {
    scale: () => {
      scaleCalls += 1;
      // The scale is read when the command is sent, after every subscription.
      assert.equal(transport.log.filter(([kind]) => kind === 'listen').length, 15);
      return 2.5;
    },
  });
  await core.analyze(pdfFile([37, 80, 68, 70]), {});
  const listens = transport.log.filter(([kind]) => kind === 'listen').map(([, event]) => event);
  assert.deepEqual(listens, RUN_EVENTS);
  const last = transport.log.at(-1);
  assert.equal(last[0], 'invoke');
  assert.equal(last[1], 'analyze_manuscript');
  assert.ok(last[2].pdf instanceof Uint8Array, 'the bytes go as a Uint8Array, not a JSON list');
  assert.deepEqual([...last[2].pdf], [37, 80, 68, 70]);
  assert.deepEqual({ ...last[2], pdf: null }, { pdf: null, name: 'a.pdf', scale: 2.5, toc: true });
  assert.equal(scaleCalls, 1);
});

test('toc is true unless the option is exactly false', async () => {
  for (const [options, toc] of [[undefined, true], [{}, true], [{ toc: false }, false], [{ toc: 0 }, true], [{ toc: null }, true]]) {
    const transport = fakeTransport();
    await createLiveCore(transport, { scale: () => 1.5 }).analyze(pdfFile([1]), {}, options);
    assert.equal(transport.log.at(-1)[2].toc, toc, JSON.stringify(options));
  }
});

test('reopening and re-analysing send the key and the scale', async () => {
  const transport = fakeTransport();
  const core = createLiveCore(transport, { scale: () => 3 });
  await core.openFromLibrary('a.pdf:9', {});
  await core.reanalyze('b.pdf:7', {});
  const invokes = transport.log.filter(([kind]) => kind === 'invoke');
  assert.deepEqual(invokes, [['invoke', 'library_open', { pdfKey: 'a.pdf:9', scale: 3 }], ['invoke', 'reanalyze', { pdfKey: 'b.pdf:7', scale: 3 }]]);
});

test('events reach their hooks; done and error call theirs 60 ms later and then drop all fifteen', async (t) => {
  t.mock.timers.enable({ apis: ['setTimeout'] });
  for (const [end, payload, expected] of [
    ['done', {}, ['done']],
    ['error', { message: 'This PDF could not be analysed (x)' }, ['error', 'This PDF could not be analysed (x)']],
    ['error', {}, ['error', 'failed']],
    ['error', null, ['error', 'failed']],
  ]) {
    const transport = fakeTransport();
    const calls = [];
    const hooks = {
      onStatus: (text) => calls.push(['status', text]),
      onDocText: (text) => calls.push(['doctext', text]),
      onPage: (page) => calls.push(['page', page]),
      onDone: (...args) => calls.push(['done', ...args]),
      onError: (message) => calls.push(['error', message]),
    };
    await createLiveCore(transport, { scale: () => 1.5 }).analyze(pdfFile([1]), hooks);
    transport.emit('status', { text: 'Rendering pages…' });
    transport.emit('doctext', {});
    transport.emit('page', { page: 1, total: 3 });
    transport.emit(end, payload);
    t.mock.timers.tick(59);
    assert.deepEqual(calls, [['status', 'Rendering pages…'], ['doctext', ''], ['page', { page: 1, total: 3 }]]);
    assert.equal(transport.listening().length, 15);
    t.mock.timers.tick(1);
    assert.deepEqual(calls.slice(3), [expected]);
    assert.deepEqual(transport.listening(), []);
  }
});

test('a second ending event is ignored', async (t) => {
  t.mock.timers.enable({ apis: ['setTimeout'] });
  const transport = fakeTransport();
  const calls = [];
  await createLiveCore(transport, { scale: () => 1.5 }).reanalyze('k', { onDone: () => calls.push('done'), onError: () => calls.push('error') });
  transport.emit('done', {});
  transport.emit('error', { message: 'late' });
  t.mock.timers.tick(200);
  assert.deepEqual(calls, ['done']);
});

test('a failed invocation reports its text through onError and drops the subscriptions at once', async () => {
  for (const [failure, message] of [[new Error('pdf: expected a byte array'), 'pdf: expected a byte array'], ['refused', 'refused']]) {
    const transport = fakeTransport(() => { throw failure; });
    const errors = [];
    await createLiveCore(transport, { scale: () => 1.5 }).analyze(pdfFile([1]), { onError: (m) => errors.push([m, transport.listening().length]) });
    assert.deepEqual(errors, [[message, 0]]);
  }
  const unreadable = { name: 'gone.pdf', arrayBuffer: async () => { throw new Error('the file could not be read'); } };
  const transport = fakeTransport();
  const errors = [];
  await createLiveCore(transport).analyze(unreadable, { onError: (m) => errors.push(m) });
  assert.deepEqual(errors, ['the file could not be read']);
  assert.equal(transport.log.some(([kind]) => kind === 'invoke'), false);
  assert.deepEqual(transport.listening(), []);
});

test('the shell bridge is wrapped when present; without it the adapter is the mock core', async () => {
  const calls = [];
  class Channel {
    constructor(onmessage) {
      this.onmessage = onmessage;
    }
  }
  const raw = {
    invoke: async (cmd, args) => calls.push(['invoke', cmd, args]),
    listen: (event, fn) => {
      calls.push(['listen', event]);
      fn({ event, payload: { text: 'hello' } });
      return () => calls.push(['unlisten', event]);
    },
    unlisten: () => {},
    Channel,
  };
  const shell = shellBridge({ vtBridge: raw });
  const payloads = [];
  const unlisten = await shell.listen('status', (p) => payloads.push(p));
  unlisten();
  assert.deepEqual(payloads, [{ text: 'hello' }], 'listeners get the payload, not the envelope');
  assert.ok(shell.channel(() => {}) instanceof Channel);
  await assert.rejects(shell.setWindowSize(690, 810), /the desktop shell offers no setWindowSize/);
  assert.deepEqual(calls, [['listen', 'status'], ['unlisten', 'status']]);

  assert.equal(shellBridge({}), null);
  assert.equal(createCoreAdapter({ scope: { vtBridge: raw } }).isMock, false);
  assert.equal(createCoreAdapter({ scope: {} }).isMock, true);
  await settle();
});
