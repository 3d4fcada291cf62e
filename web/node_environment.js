// Under node the program sees node's environment (RELSH_HISTORY, PAGER, the locale), as the
// native program sees its own.
Module["preRun"] = [
  function () {
    Object.assign(ENV, process.env);
  },
];
