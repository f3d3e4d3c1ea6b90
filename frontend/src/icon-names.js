// The icon set (Bootstrap Icons names). The build takes each glyph's path data from the
// bootstrap-icons package; adding a name here is all a new icon needs.
export const ICON_NAMES = [
  'archive', 'file-earmark-text', 'gear', 'filter', 'chevron-down', 'chevron-left', 'chevron-right',
  'plus-circle', 'arrow-repeat', 'clock-history', 'check2-square', 'x-lg', 'download', 'check2', 'x',
  'info-circle', 'box-arrow-up-right', 'search', 'sliders', 'three-dots', 'circle-half', 'play-fill',
  'check-circle-fill', 'bar-chart-line', 'arrow-left', 'dash-circle', 'hand-thumbs-up',
  'hand-thumbs-up-fill', 'heart', 'heart-fill', 'lightbulb', 'lightbulb-fill', 'link-45deg',
  'question-circle', 'question-circle-fill', 'exclamation-triangle', 'exclamation-triangle-fill',
  'exclamation-octagon', 'exclamation-octagon-fill', 'bookmark', 'bookmark-plus', 'trash3', 'pencil',
  'emoji-smile', 'tag', 'card-checklist', 'plus-lg', 'arrow-right', 'x-circle-fill', 'calculator',
  'laptop', 'chevron-double-right', 'hourglass', 'patch-check-fill', 'layout-sidebar', 'globe',
  'list-ul', 'dash-circle-fill', 'people-fill', 'info-circle-fill', 'buildings', 'people', 'journals',
  'journal-text', 'pencil-square', 'grid-3x3-gap', 'clipboard-check', 'stars', 'chat-dots',
  'file-earmark-pdf', 'chat-left-text', 'copy', 'printer', 'envelope', 'check2-circle', 'folder',
  'arrow-clockwise', 'three-dots-vertical', 'table', 'image', 'collection', 'check-lg', 'pause-fill',
  'palette', 'chevron-double-left',
];
