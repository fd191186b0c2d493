// Sends one web message to the client, as the service's own pages do.
function send(name, param) {
  var request = JSON.stringify({ name: name, param: param || {} });
  var sent = document.getElementById('sent');
  if (sent) sent.textContent = '已发送: ' + request;
  if (typeof window.cefQuery !== 'function') return;
  window.cefQuery({ request: request, onSuccess: function () {}, onFailure: function () {} });
}
