// What the module kinds' clients share as plug-in interfaces: Interface's
// IUnknown slots on the channel object's count, and Create, which takes a
// pooled connection of the kind before it makes a new one. Client names its
// channel kind as Client::ChannelKind.
#pragma once

#include "gix/remote/remote_gix_client.h"
#include "gix/remote/remote_pool.h"

template <class Client, class Interface>
class ZrRemoteKindClient : public ZrRemoteGixClient, public Interface {
public:
    // A pooled client of the kind, else a new one; one reference.
    static Client* Create() {
        if (ZrRemoteClientBase* pooled = ZrRemotePoolTake(Client::ChannelKind))
            return static_cast<Client*>(pooled);
        return new Client;
    }

    HRESULT GIX_CALL QueryInterface(const GUID* iid, void** out) override {
        if (!out)
            return GixInvalidArg;
        if (iid && (GixIsEqualId(*iid, Interface::kIid) || GixIsEqualId(*iid, IID_IGixUnknown))) {
            *out = static_cast<Interface*>(this);
            AddRef();
            return GixOk;
        }
        *out = nullptr;
        return GixNoInterface;
    }
    uint32_t GIX_CALL AddRef() override { return static_cast<uint32_t>(++refCount); }
    // The last release returns the connection to the pool.
    uint32_t GIX_CALL Release() override {
        return static_cast<uint32_t>(ZrRemoteClientBase::Release());
    }

protected:
    ZrRemoteKindClient(uint32_t kindAreaBytes, const wchar_t* serverName)
        : ZrRemoteGixClient(kindAreaBytes, Client::ChannelKind, serverName) {}
};
