#!/usr/bin/env bash
# Draws the binding window's QR code (follow-qr.png) with qrencode. It encodes
# the installation's default 服务号地址 from install.ini; an installation with
# another address draws its own picture with this script and that address:
#   resources/push/make-qr.sh https://example.cn/follow
# Low error correction keeps the default address at 25 modules; four pixels a
# module and a quiet zone of two modules make 116 pixels, which fit the
# 120 × 120 picture box unscaled, so every module keeps sharp edges (a larger
# picture is scaled down to fit).
set -euo pipefail
cd "$(dirname "$0")"
address=${1:-https://push.invalid/follow}
qrencode --level=L --size=4 --margin=2 --output=follow-qr.png -- "$address"
