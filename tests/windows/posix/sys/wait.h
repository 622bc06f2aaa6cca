// For the Windows build of the tests: std::system returns the command's exit
// status itself there. (The tests that start programs through a shell do
// not run on Windows; their files still compile.)
#pragma once

#define WIFEXITED(status) ((status) != -1)
#define WEXITSTATUS(status) (status)
#define WIFSIGNALED(status) 0
#define WTERMSIG(status) 0
