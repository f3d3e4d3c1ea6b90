import assert from 'node:assert/strict';
import { test } from 'node:test';
import { renderScale, scaleForWidth } from '../../src/render-scale.js';

test('render scale rounds up to 0.5 and stays within 1.5 to 3', () => {
  const cases = [
    // [width, ratio, scale]
    [768, 2, 3], // 4.02, clamped
    [268, 1, 1.5], // 0.70, raised to the floor
    [668, 1, 2], // 1.746
    [765, 1, 2], // exactly 2.0: no float dust pushes it to 2.5
    [766, 1, 2.5],
    [573, 1, 1.5], // 1.498
    [574, 1, 2], // 1.5007: just above a half goes up to the next
    [400, 0, 1.5], // a ratio that is not positive counts as 1
    [400, -2, 1.5],
    [500, Number.NaN, 1.5],
    [0, 2, 1.5],
    [-10, 2, 1.5],
    [Number.NaN, 2, 1.5],
    ['800', 2, 1.5],
  ];
  for (const [width, ratio, want] of cases) assert.equal(scaleForWidth(width, ratio), want, `${width} × ${ratio}`);
  assert.equal(scaleForWidth(668), 2, 'the ratio defaults to 1');
});

test('the width is the page column less 32 px, else 42 % of the window; no window gives 1.5', () => {
  const windowWith = (clientWidth, innerWidth, devicePixelRatio) => ({
    innerWidth,
    devicePixelRatio,
    document: { getElementById: (id) => (id === 'pdfPages' ? { clientWidth } : null) },
  });
  assert.equal(renderScale(windowWith(800, 1400, 2)), 3);
  assert.equal(renderScale(windowWith(300, 1400, 1)), 1.5);
  assert.equal(renderScale(windowWith(700, 1400, 1)), 2);
  assert.equal(renderScale(windowWith(700, 1400, undefined)), 2, 'no pixel ratio counts as 1');
  // Hidden column: round(0.42 × 1600) = 672 → 1.757 → 2; at ratio 1.5 → 2.635 → 3.
  assert.equal(renderScale(windowWith(0, 1600, 1)), 2);
  assert.equal(renderScale(windowWith(0, 1600, 1.5)), 3);
  assert.equal(renderScale({ innerWidth: 1600, devicePixelRatio: 1, document: { getElementById: () => null } }), 2);
  assert.equal(renderScale(null), 1.5);
});
