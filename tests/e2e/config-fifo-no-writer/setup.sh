#!/usr/bin/env bash
# The configuration is a named pipe that nobody writes: it reads as empty at once.
mkfifo QELT.CFG
