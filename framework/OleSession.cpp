/*
 * Starts OLE on construction and ends it if that succeeded.
 */
#include "framework/OleSession.h"

#include <ole2.h>

OleSession::OleSession() : m_started(SUCCEEDED(::OleInitialize(nullptr))) {}

OleSession::~OleSession() {
    if (m_started) ::OleUninitialize();
}
