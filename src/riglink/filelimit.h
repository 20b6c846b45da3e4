#pragma once

// Raises this process's soft limit of open files to its hard limit: 10,000
// rigs need more sockets than the usual soft limit of 1024. Returns the soft
// limit in force afterwards (-1 when it cannot be read or is unlimited).
long raiseFileLimit();
