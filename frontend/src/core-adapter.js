// The core adapter: one method per back-end command, and for the three analysis operations a
// subscription to the analysis events that turns them into calls of named hooks. Works over any
// transport with invoke, listen and channel: the shell's bridge, or the mock core's stand-in.
import { shellBridge } from './core-bridge.js';
import { createMockTransport } from './mock-core.js';
import { renderScale } from './render-scale.js';

// [event, hook, argument from the payload], subscribed in this order.
const RUN_EVENTS = [
  ['status', 'onStatus', (p) => textOf(p?.text)],
  ['stage', 'onStage', (p) => p?.id],
  ['page', 'onPage', (p) => p],
  ['section', 'onSection', (p) => p],
  ['sections', 'onSections', (p) => p],
  ['article', 'onArticle', (p) => p],
  ['table', 'onTable', (p) => p],
  ['tableSeat', 'onTableSeat', (p) => p],
  ['doctext', 'onDocText', (p) => textOf(p?.text)],
  ['counts', 'onCounts', (p) => p],
  ['crosscheck', 'onCrossCheck', (p) => p],
  ['provenance', 'onProvenance', (p) => p],
  ['key', 'onKey', (p) => textOf(p?.pdfKey)],
];

// done and error reach their hooks this long after they arrive.
export const END_DELAY_MS = 60;

function textOf(value) {
  return typeof value === 'string' ? value : '';
}

function messageOf(payload) {
  const message = payload?.message;
  return typeof message === 'string' && message !== '' ? message : 'failed';
}

function failureText(error) {
  if (error instanceof Error) return error.message;
  return typeof error === 'string' ? error : String(error);
}

// Subscribes to every run event, then invokes the command with the arguments made at that
// moment. The run ends with the first done or error (60 ms later) or with a failed invocation.
async function runOperation(transport, command, makeArgs, hooks) {
  const unlistens = [];
  let ended = false;
  const dropAll = () => {
    for (const unlisten of unlistens.splice(0)) unlisten();
  };
  const endLater = (call) => {
    if (ended) return;
    ended = true;
    setTimeout(() => {
      try {
        call();
      } finally {
        dropAll();
      }
    }, END_DELAY_MS);
  };
  try {
    for (const [event, hook, argument] of RUN_EVENTS) {
      unlistens.push(await transport.listen(event, (payload) => hooks[hook]?.(argument(payload))));
    }
    unlistens.push(await transport.listen('done', () => endLater(() => hooks.onDone?.())));
    unlistens.push(await transport.listen('error', (payload) => {
      const message = messageOf(payload);
      endLater(() => hooks.onError?.(message));
    }));
    await transport.invoke(command, await makeArgs());
  } catch (error) {
    if (ended) return;
    ended = true;
    dropAll();
    hooks.onError?.(failureText(error));
  }
}

export function createLiveCore(transport, { isMock = false, scale = renderScale } = {}) {
  const call = (command, args = {}) => transport.invoke(command, args);
  return {
    isMock,
    engineStatus: () => call('engine_status'),
    setupRetry: () => call('setup_retry'),
    chatComplete(messages, { compact = false, onText } = {}) {
      if (!onText) return call('chat_complete', { messages, compact });
      return call('chat_stream', { messages, compact, onText: transport.channel((piece) => onText(piece)) });
    },
    saveExport: (name, contents) => call('save_export', { name, contents }),
    pageDataUrl: (generation, page) => call('page_data_url', { generation, page }),
    lookupAuthors: (names, affiliations = [], orcids = []) => call('author_registries', { names, affiliations, orcids }),
    onlineServices: () => call('online_services'),
    saveApiKey: (service, key) => call('save_api_key', { service, key }),
    similarPublications: (title, abstractText) => call('similar_publications', { title, abstractText }),
    lookupAffiliations: (affiliations) => call('ror_affiliations', { affiliations }),
    checkReference: (citation) => call('check_reference', { citation }),
    readReferenceFields: (entries) => call('read_reference_fields', { entries }),
    warmModel: () => call('warm_model'),
    openUrl: (url) => call('open_url', { url }),
    analyze: (file, hooks = {}, { toc } = {}) => runOperation(transport, 'analyze_manuscript', async () => ({
      pdf: new Uint8Array(await file.arrayBuffer()),
      name: file.name,
      scale: scale(),
      toc: toc !== false,
    }), hooks),
    openFromLibrary: (pdfKey, hooks = {}) => runOperation(transport, 'library_open', () => ({ pdfKey, scale: scale() }), hooks),
    reanalyze: (pdfKey, hooks = {}) => runOperation(transport, 'reanalyze', () => ({ pdfKey, scale: scale() }), hooks),
  };
}

// The adapter of this page: over the shell's bridge when it is there, else the mock core.
export function createCoreAdapter({ scope = globalThis } = {}) {
  const shell = shellBridge(scope);
  if (shell) return createLiveCore(shell);
  // A simulated first run goes through the set-up as the desktop would.
  const params = new URLSearchParams(scope.location?.search ?? '');
  return createLiveCore(createMockTransport({ params }), { isMock: !params.has('firstRun') });
}
