#!/usr/bin/env bash
rm -f qelt.log
mkfifo qelt.log
