// The boot page's inline script: until the main module reports that it has loaded, an uncaught
// error or rejection replaces the page with a readable error. After that the listeners stay
// quiet, so a late error can never wipe an open manuscript.
(function () {
  var w = window;

  w.__vtShowError = function (message) {
    var text = String(message).replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
    document.documentElement.innerHTML =
      '<pre style="margin:0;padding:24px;color:#94465a;' +
      'font:13px/1.5 ui-monospace,SFMono-Regular,Menlo,Consolas,monospace;white-space:pre-wrap">' +
      'vantorel-local could not load:\n\n' + text + '</pre>';
  };

  w.__vtBooted = false;

  w.addEventListener('error', function (e) {
    if (w.__vtBooted === true) return;
    w.__vtShowError((e.message || e) + '\n' + (e.filename || '') + ':' + (e.lineno || ''));
  });

  w.addEventListener('unhandledrejection', function (e) {
    if (w.__vtBooted === true) return;
    var reason = e.reason;
    w.__vtShowError(reason && reason.message ? reason.message : reason);
  });
})();
