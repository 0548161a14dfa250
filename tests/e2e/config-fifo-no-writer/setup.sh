#!/usr/bin/env bash
# The configuration is a named pipe that nobody writes: it reads as empty at
# once. Only for the end-to-end runner (which sets QELT_E2E_ROW): a checker
# that writes lines into the configuration would wait on the pipe itself.
[ -n "${QELT_E2E_ROW+set}" ] || exit 77
mkfifo QELT.CFG
