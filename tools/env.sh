# Environment of a Morvex run: PVM's folders, and permission to run PVM as
# root (PVM refuses root otherwise). Source it: . tools/env.sh
export PVM_ROOT=${PVM_ROOT:-/usr/lib/pvm3}
if [ "$(id -u)" -eq 0 ]; then export PVM_ALLOW_ROOT=1; fi
