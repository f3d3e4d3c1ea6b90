// Records the mock core's built-in sample run as JSON lines ({"event", "payload"} per line), the
// event stream the run recorder's tests replay.
//
//   node tools/record-sample-run.mjs > test/fixtures/sample-run.jsonl
import { createMockTransport } from '../src/mock-core.js';

const EVENTS = ['status', 'stage', 'page', 'section', 'sections', 'article', 'table', 'tableSeat', 'doctext',
  'counts', 'crosscheck', 'provenance', 'done', 'error'];

const transport = createMockTransport({ params: new URLSearchParams(), sleep: () => Promise.resolve(), opened: [] });
const lines = [];
const ended = new Promise((resolve) => {
  for (const event of EVENTS) {
    transport.listen(event, (payload) => {
      lines.push(JSON.stringify({ event, payload }));
      if (event === 'done' || event === 'error') resolve();
    });
  }
});
await transport.invoke('analyze_manuscript', { pdf: new Uint8Array(0), name: 'sample.pdf', scale: 1.5, toc: true });
await ended;
process.stdout.write(`${lines.join('\n')}\n`);
