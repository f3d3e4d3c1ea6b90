import assert from 'node:assert/strict';
import { test } from 'node:test';
import { menuPlace } from '../../src/popup-menu.js';

test('a pop-up menu opens 4 px below its button, right-aligned, 8 px inside the window, above when it would run past the bottom', () => {
  const view = { width: 1000, height: 800 };
  const menu = { width: 200, height: 150 };
  const button = (left, top) => ({ left, right: left + 30, top, bottom: top + 30 });
  const cases = [
    [button(500, 100), { left: 330, top: 134 }],
    [button(10, 100), { left: 8, top: 134 }],
    [button(975, 100), { left: 792, top: 134 }],
    [button(500, 700), { left: 330, top: 546 }],
    [button(500, 100 + 600 - 150 - 4 - 30 - 8), { left: 330, top: 542 }],
  ];
  for (const [box, expected] of cases) assert.deepEqual(menuPlace(box, menu, view), expected, JSON.stringify(box));
});
